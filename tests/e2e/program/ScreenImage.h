#pragma once
// A copy of the whole screen as 0xRRGGBB pixels, read from the root window in one request,
// for checks that look at many pixels at once.

#include <cstdint>
#include <vector>

namespace ondessa::e2e {

struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // rows top to bottom

    // 0xRRGGBB; out-of-range coordinates read as 0xFFFFFFFF, which no pixel is.
    std::uint32_t at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFFFFFFFFu;
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// The bounding box of the pixels that differ from `background` (empty when none do).
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0; // one past
    int bottom = 0;
    bool isEmpty() const { return right <= left || bottom <= top; }
};
PixelBox boxOfPixelsOtherThan(const ScreenImage& image, std::uint32_t background);

} // namespace ondessa::e2e

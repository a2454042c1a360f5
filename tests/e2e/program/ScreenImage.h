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

// The saver's pale blue glass: a colour behind it reads as the colour AND this.
inline constexpr std::uint32_t kTint = 0xAAD2FA;
constexpr std::uint32_t tinted(std::uint32_t rgb)
{
    return rgb & kTint;
}

// The corners of `image` that the picture and its trail cannot reach in a saver's first seconds
// (it starts at the top left and heads right and down) show `background` through the glass.
inline bool tintedAtTheCorners(const ScreenImage& image, std::uint32_t background)
{
    const std::uint32_t tint = tinted(background);
    return image.at(image.width - 10, 10) == tint && image.at(10, image.height - 10) == tint
        && image.at(image.width - 10, image.height - 10) == tint;
}

} // namespace ondessa::e2e

/*
 * Finds the smallest box around the pixels that differ from a background colour, scanning rows
 * downwards and widening the box by each row's outermost hits.
 */
#include "tests/e2e/program/ScreenImage.h"

#include <algorithm>

namespace ondessa::e2e {

PixelBox boxOfPixelsOtherThan(const ScreenImage& image, std::uint32_t background)
{
    // The box starts inside out (left at width, right at 0), so the first hit sets both sides;
    // with no hit it stays so and is returned empty.
    PixelBox box { image.width, image.height, 0, 0 };
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* row = image.pixels.data() + std::size_t(y) * std::size_t(image.width);
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width; ++x) {
            if (row[x] != background) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            continue;
        box.left = std::min(box.left, first);
        box.right = std::max(box.right, last + 1);
        box.top = std::min(box.top, y);
        box.bottom = y + 1;
    }
    if (box.right <= box.left)
        return {};
    return box;
}

} // namespace ondessa::e2e

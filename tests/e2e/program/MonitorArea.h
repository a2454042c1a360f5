#pragma once
// One monitor's place on its X screen, for the tests that run the saver over several.

#include "tests/e2e/program/ScreenImage.h"

#include <cstdint>

namespace ondessa::e2e {

struct MonitorArea {
    int x, y, width, height;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

// Every sampled pixel of `area` in `image` is `rgb`.
inline bool areaIs(const ScreenImage& image, MonitorArea area, std::uint32_t rgb)
{
    for (int y = area.y; y < area.y + area.height; y += 7)
        for (int x = area.x; x < area.x + area.width; x += 5)
            if (image.at(x, y) != rgb)
                return false;
    return true;
}

} // namespace ondessa::e2e

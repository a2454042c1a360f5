#pragma once
// One monitor's place on its X screen, for the tests that run the saver over several.

#include "tests/e2e/program/ScreenImage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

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

// For a part of the screen the bouncing picture may already have left its trail on: "" when at
// least half the sampled pixels of `area` are `rgb` and none is one of `wrong`, else what was seen.
inline std::string areaMostlyShows(const ScreenImage& image, MonitorArea area, std::uint32_t rgb, std::span<const std::uint32_t> wrong)
{
    int samples = 0, shown = 0;
    for (int y = area.y; y < area.y + area.height; y += 7)
        for (int x = area.x; x < area.x + area.width; x += 5) {
            const std::uint32_t value = image.at(x, y);
            ++samples;
            shown += value == rgb;
            if (std::find(wrong.begin(), wrong.end(), value) != wrong.end()) {
                char text[48] = {};
                std::snprintf(text, sizeof text, "%d,%d shows %06x", x, y, unsigned(value));
                return text;
            }
        }
    if (shown * 2 < samples)
        return std::to_string(shown) + " of " + std::to_string(samples) + " samples at " + std::to_string(area.x) + ","
            + std::to_string(area.y) + " show it";
    return "";
}

} // namespace ondessa::e2e

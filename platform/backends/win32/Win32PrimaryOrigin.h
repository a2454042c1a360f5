#pragma once
// Where the primary monitor's top-left lies in coordinates that stay put while the monitors
// change (ScreenMetrics::origin). Windows measures the desktop from the primary's top-left, so
// when another monitor becomes primary every desktop coordinate moves by where that monitor lay
// before. Monitors are known by their device name between one reading and the next; no Windows
// types here, so the rule is tested on every build.

#include "platform/graphics/Geometry.h"

#include <span>
#include <string>

namespace ondessa::platform::win32 {

struct NamedMonitor {
    std::wstring device; // MONITORINFOEXW::szDevice
    graphics::Rect bounds; // desktop pixels, measured from that reading's primary

    bool operator==(const NamedMonitor&) const = default;
};

// The origin after the monitors went from `before` to `now` (each the primary first), `origin`
// being the one of `before`. A primary that was not there before leaves the origin where it was:
// nothing says where it lay.
graphics::Point primaryOriginAfter(graphics::Point origin, std::span<const NamedMonitor> before, std::span<const NamedMonitor> now);

} // namespace ondessa::platform::win32

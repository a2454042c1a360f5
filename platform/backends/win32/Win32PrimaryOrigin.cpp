/*
 * Carries the origin over a change of primary by finding the new primary in the earlier reading.
 */
#include "platform/backends/win32/Win32PrimaryOrigin.h"

#include <algorithm>

namespace ondessa::platform::win32 {

graphics::Point primaryOriginAfter(graphics::Point origin, std::span<const NamedMonitor> before, std::span<const NamedMonitor> now)
{
    if (now.empty())
        return origin;
    const auto previous = std::find_if(before.begin(), before.end(), [&](const NamedMonitor& monitor) { return monitor.device == now.front().device; });
    if (previous == before.end())
        return origin;
    // With origin (0, 0), a new primary that lay at (1920, 0) gives (1920, 0); an unchanged
    // primary lay at (0, 0) and adds nothing.
    return { origin.x + previous->bounds.x, origin.y + previous->bounds.y };
}

} // namespace ondessa::platform::win32

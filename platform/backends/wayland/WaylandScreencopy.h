#pragma once
// The desktop as the compositor shows it, read through wlr-screencopy: one output at a time,
// into a shm buffer in the format the compositor offers, without the cursor, then converted to
// our pixels. Screencopy gives an output's framebuffer as it is, not turned: the conversion
// turns it as the output shows it and samples it to the output's desktop pixels.

#include "platform/backend/WindowSystem.h"

#include <cstdint>

struct wl_output;

namespace ondessa::platform::wayland {

class WaylandConnection;

class WaylandScreencopy {
public:
    explicit WaylandScreencopy(WaylandConnection& connection) : m_connection(connection) { }

    // How an output's framebuffer shows on the desktop: turned by `transform` (wl_output's) and
    // sampled to `desktop` pixels.
    struct Placement {
        int transform = 0;
        graphics::Size desktop;
    };

    // Copies `from` (the output's desktop pixels, from its top-left) of `output` into `target`
    // with its top-left at `at`, clipped to both; false (and `target` untouched) where the
    // output cannot be read.
    bool capture(wl_output* output, Placement placement, graphics::Rect from, graphics::Surface& target, graphics::Point at);

    // Converts `from` of the desktop pixels a `size` framebuffer in wl_shm `format` (rows
    // `stride` bytes apart, the last first when `yInverted`) shows as `placement` says into
    // `target` at `at`, opaque, clipped to both. False for a format we do not read.
    static bool convert(const std::uint8_t* pixels, int stride, std::uint32_t format, bool yInverted, graphics::Size size,
        Placement placement, graphics::Rect from, graphics::Surface& target, graphics::Point at);

private:
    WaylandConnection& m_connection;
};

} // namespace ondessa::platform::wayland

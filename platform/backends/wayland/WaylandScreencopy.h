#pragma once
// The desktop as the compositor shows it, read through wlr-screencopy: one output at a time,
// into a shm buffer in the format the compositor offers, without the cursor, then converted to
// our pixels.

#include "platform/backend/WindowSystem.h"

#include <cstdint>

struct wl_output;

namespace ondessa::platform::wayland {

class WaylandConnection;

class WaylandScreencopy {
public:
    explicit WaylandScreencopy(WaylandConnection& connection) : m_connection(connection) { }

    // Copies `from` (the output's pixels) of `output` into `target` with its top-left at `at`,
    // clipped to both; false (and `target` untouched) where the output cannot be read.
    bool capture(wl_output* output, graphics::Rect from, graphics::Surface& target, graphics::Point at);

    // Converts `from` of a `size` picture in wl_shm `format` (rows `stride` bytes apart, the
    // last first when `yInverted`) into `target` at `at`, opaque, clipped to both. False for a
    // format we do not read.
    static bool convert(const std::uint8_t* pixels, int stride, std::uint32_t format, bool yInverted, graphics::Size size,
        graphics::Rect from, graphics::Surface& target, graphics::Point at);

private:
    WaylandConnection& m_connection;
};

} // namespace ondessa::platform::wayland

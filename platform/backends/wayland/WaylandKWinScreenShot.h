#pragma once
// The desktop as KWin shows it, where KWin offers no screencopy: its D-Bus service
// org.kde.KWin.ScreenShot2 (CaptureScreen) writes one output's pixels, raw and without the
// cursor, into a pipe we hand it. KWin serves only programs a desktop entry names (Exec= the
// program's absolute path, X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2); any other
// caller is refused, which the backend reports rather than show a black desktop. The service
// names outputs by their connector ("Virtual-0", "DP-1"), which the backend's outputs learn from
// wl_output version 4. The D-Bus calls go through sd-bus (libsystemd); a build without it offers
// nothing.

#include "platform/backend/WindowSystem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;

namespace ondessa::platform::wayland {

class WaylandKWinScreenShot {
public:
    enum class Outcome { Captured, Failed, Refused };

    WaylandKWinScreenShot() = default;
    ~WaylandKWinScreenShot();
    WaylandKWinScreenShot(const WaylandKWinScreenShot&) = delete;
    WaylandKWinScreenShot& operator=(const WaylandKWinScreenShot&) = delete;

    // Whether the session bus has KWin's screenshot service; asked once.
    bool offered();
    // Copies `from` of the output named `connector`, its picture (native resolution, as KWin
    // shows it) sampled to `desktop` pixels, into `target` with its top-left at `at`, clipped to
    // both; `target` untouched unless Captured.
    Outcome capture(const std::string& connector, graphics::Size desktop, graphics::Rect from, graphics::Surface& target,
        graphics::Point at);
    // After Refused: what to install, in one line without the program's name.
    std::string refusal() const;

    // Reads `expected` bytes of the picture from `descriptor` (fewer where the writer closes it
    // first), `limit` at most; false on a read error or when time runs out. A writer that sends
    // nothing, or more, cannot hold us.
    static bool readPicture(int descriptor, std::vector<std::uint8_t>& bytes, std::size_t expected, Clock::duration limit);

private:
    std::optional<bool> m_offered;
    sd_bus* m_bus = nullptr;
};

} // namespace ondessa::platform::wayland

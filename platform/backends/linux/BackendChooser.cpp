/*
 * Runs the openers one after the other, never X11 once Wayland has succeeded.
 */
#include "platform/backends/linux/BackendChooser.h"

namespace ondessa::platform::linuxos {

Result<Platform> BackendChooser::open(const char* waylandDisplay, const char* x11Display) const
{
    if (!m_wayland || !waylandDisplay || !*waylandDisplay)
        return m_x11();
    auto wayland = m_wayland();
    // Also returns Wayland's error unchanged when no X11 display is named to fall back on.
    if (wayland || !x11Display || !*x11Display)
        return wayland;
    auto x11 = m_x11();
    if (x11)
        return x11;
    return Error { wayland.error().message + "; " + x11.error().message };
}

} // namespace ondessa::platform::linuxos

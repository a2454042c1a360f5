#pragma once
// Which display system the program opens on Linux: Wayland when $WAYLAND_DISPLAY names a
// compositor that answers (in time), else X11 (XWayland included) where $DISPLAY names one.
// Kept apart from the backends so the choice can be tested without either.

#include "platform/backend/PlatformBackend.h"
#include "platform/core/Result.h"

#include <functional>

namespace ondessa::platform::linuxos {

class BackendChooser {
public:
    using Opener = std::function<Result<Platform>()>;

    // `wayland` is empty where the program was built without Wayland.
    BackendChooser(Opener wayland, Opener x11) : m_wayland(std::move(wayland)), m_x11(std::move(x11)) { }

    // `waylandDisplay`, `x11Display`: $WAYLAND_DISPLAY and $DISPLAY (null or empty where unset).
    // Without a Wayland display X11 is opened whatever $DISPLAY says (its error says why it
    // failed); after a failed Wayland display only where $DISPLAY is set. When both fail the
    // error says why each did.
    Result<Platform> open(const char* waylandDisplay, const char* x11Display) const;

private:
    Opener m_wayland;
    Opener m_x11;
};

} // namespace ondessa::platform::linuxos

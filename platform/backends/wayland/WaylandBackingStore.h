#pragma once
// A window's backing store on Wayland: its pixels in ordinary memory, copied on each flush into
// a shm buffer the compositor is not reading (the window's), so the runtime never writes into
// memory the compositor may be reading. A capture reads the outputs through screencopy.

#include "platform/backend/Events.h"
#include "platform/backend/WindowBackingStore.h"

namespace ondessa::platform::wayland {

class WaylandBackend;

class WaylandBackingStore final : public WindowBackingStore {
public:
    WaylandBackingStore(WaylandBackend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill);

    void flush(std::span<const graphics::Rect> dirty) override;
    bool captureScreen(graphics::Rect area, graphics::Point at) override;

private:
    WaylandBackend& m_backend;
    WindowHandle m_window;
};

} // namespace ondessa::platform::wayland

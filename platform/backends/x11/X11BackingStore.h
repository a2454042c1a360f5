#pragma once
// A window's backing store on X11: its pixels in ordinary memory, in huge pages where the kernel
// offers them. A flush sends small rectangles through the window's shared band and larger ones
// as plain requests of a few rows; a capture comes through the capture band. A store in a
// MIT-SHM segment of its own would save those copies, but a shared segment never gets huge
// pages: every 4 KB page of a screen-sized one faults in on its own, in this process and again
// in the server, and that was most of the saver's start (docs/DESIGN.md, "Fresh memory").

#include "platform/backend/WindowBackingStore.h"
#include "platform/backends/x11/X11Backend.h"

namespace ondessa::platform::x11 {

class X11BackingStore final : public WindowBackingStore {
public:
    X11BackingStore(X11Backend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill);
    ~X11BackingStore() override;

    void flush(std::span<const graphics::Rect> dirty) override;
    bool captureScreen(graphics::Rect area, graphics::Point at) override;

private:
    X11Backend& m_backend;
    WindowHandle m_window;
};

} // namespace ondessa::platform::x11

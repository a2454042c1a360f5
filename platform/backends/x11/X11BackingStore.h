#pragma once
// A window's backing store on X11: its pixels in a MIT-SHM segment of its own where they are
// already in the server's layout (a flush is one XShmPutImage per rectangle, a capture one
// XShmGetImage straight into them), else plain memory that the backend sends through the
// window's shared band or XPutImage.

#include "platform/backend/WindowBackingStore.h"
#include "platform/backends/x11/X11Backend.h"

#include <memory>

namespace ondessa::platform::x11 {

class X11BackingStore final : public WindowBackingStore {
public:
    // Creates the store's segment where the server and the pixel layout allow one.
    X11BackingStore(X11Backend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill);
    ~X11BackingStore() override;

    void flush(std::span<const graphics::Rect> dirty) override;
    bool captureScreen(graphics::Rect area, graphics::Point at) override;

    // Whether the pixels live in memory shared with the server.
    bool isShared() const { return m_shared != nullptr; }

private:
    X11Backend& m_backend;
    WindowHandle m_window;
    // Also the pixels' keeper: it lets go of the segment safely even after the connection closed.
    std::shared_ptr<X11Backend::SharedImage> m_shared;
};

} // namespace ondessa::platform::x11

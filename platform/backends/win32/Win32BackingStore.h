#pragma once
// A window's backing store on Windows: its pixels in a DIB section, which a flush puts on the
// window with BitBlt and from which the window procedure answers WM_PAINT by itself. Plain
// memory, sent with SetDIBitsToDevice, where GDI has no DIB section to give.

#include "platform/backend/Events.h"
#include "platform/backend/WindowBackingStore.h"
#include "platform/backends/win32/Win32DibSection.h"

#include <memory>

namespace ondessa::platform::win32 {

class Win32Backend;

class Win32BackingStore final : public WindowBackingStore {
public:
    Win32BackingStore(Win32Backend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill);

    void flush(std::span<const graphics::Rect> dirty) override;
    bool captureScreen(graphics::Rect area, graphics::Point at) override;

    // The DIB section the pixels live in; null for plain memory. The window keeps a weak
    // reference to it for WM_PAINT.
    const std::shared_ptr<Win32DibSection>& dibSection() const { return m_dib; }

private:
    Win32Backend& m_backend;
    WindowHandle m_window;
    std::shared_ptr<Win32DibSection> m_dib;
};

} // namespace ondessa::platform::win32

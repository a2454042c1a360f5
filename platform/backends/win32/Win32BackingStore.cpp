/*
 * Gives a window pixels that GDI can blit from directly, or ordinary memory when no valid DIB
 * section comes back, and passes flushes and screen captures to the backend along with those
 * pixels.
 */
#include "platform/backends/win32/Win32BackingStore.h"

#include "platform/backends/win32/Win32Backend.h"

namespace ondessa::platform::win32 {

Win32BackingStore::Win32BackingStore(Win32Backend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill)
    : WindowBackingStore(graphics::Surface())
    , m_backend(backend)
    , m_window(window)
    , m_dib(std::make_shared<Win32DibSection>(size))
{
    if (m_dib->isValid())
        m_pixels = graphics::Surface::overMemory(size.width, size.height, m_dib->pixels(), m_dib, fill);
    else {
        // A null m_dib is how flush tells the backend that the pixels are plain memory.
        m_dib.reset();
        m_pixels = graphics::Surface(size.width, size.height, fill);
    }
}

void Win32BackingStore::flush(std::span<const graphics::Rect> dirty)
{
    m_backend.flush(m_window, m_pixels, m_dib.get(), dirty);
}

bool Win32BackingStore::captureScreen(graphics::Rect area, graphics::Point at)
{
    return m_backend.captureScreen(m_pixels, area, at);
}

} // namespace ondessa::platform::win32

#include "platform/backends/x11/X11BackingStore.h"

namespace ondessa::platform::x11 {

X11BackingStore::X11BackingStore(X11Backend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill)
    : WindowBackingStore(graphics::Surface(size.width, size.height, fill))
    , m_backend(backend)
    , m_window(window)
{
}

X11BackingStore::~X11BackingStore() = default;

void X11BackingStore::flush(std::span<const graphics::Rect> dirty)
{
    m_backend.flush(m_window, m_pixels, dirty);
}

bool X11BackingStore::captureScreen(graphics::Rect area, graphics::Point at)
{
    return m_backend.captureScreen(m_pixels, area, at);
}

} // namespace ondessa::platform::x11

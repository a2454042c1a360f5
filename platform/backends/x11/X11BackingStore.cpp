#include "platform/backends/x11/X11BackingStore.h"

namespace ondessa::platform::x11 {

X11BackingStore::X11BackingStore(X11Backend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill)
    : WindowBackingStore(graphics::Surface())
    , m_backend(backend)
    , m_window(window)
{
    // Only pixels already in the server's layout can be read where they are.
    if (backend.m_layout == X11Backend::PixelLayout::Direct)
        m_shared = backend.createSharedImage(backend.m_visual, backend.m_depth, size.width, size.height);
    // The pixels live in the segment only where its rows are exactly the surface's.
    if (m_shared && (m_shared->image->bytes_per_line != size.width * 4 || m_shared->image->bits_per_pixel != 32))
        m_shared.reset();
    if (m_shared)
        m_pixels = graphics::Surface::overMemory(size.width, size.height,
            reinterpret_cast<graphics::Pixel*>(m_shared->image->data), m_shared, fill);
    else
        m_pixels = graphics::Surface(size.width, size.height, fill);
}

X11BackingStore::~X11BackingStore() = default;

void X11BackingStore::flush(std::span<const graphics::Rect> dirty)
{
    m_backend.flush(m_window, m_pixels, m_shared.get(), dirty);
}

bool X11BackingStore::captureScreen(graphics::Rect area, graphics::Point at)
{
    return m_backend.captureScreen(m_pixels, m_shared.get(), area, at);
}

} // namespace ondessa::platform::x11

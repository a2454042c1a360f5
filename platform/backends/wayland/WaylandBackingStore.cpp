/*
 * Connects a window's pixels in memory to the backend: nothing drawn into m_pixels goes out until
 * flush hands them to WaylandBackend::present with the changed rectangles. The backend is held by
 * reference, so it must outlive the store.
 */
#include "platform/backends/wayland/WaylandBackingStore.h"

#include "platform/backends/wayland/WaylandBackend.h"

namespace ondessa::platform::wayland {

WaylandBackingStore::WaylandBackingStore(WaylandBackend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill)
    : WindowBackingStore(graphics::Surface(size.width, size.height, fill))
    , m_backend(backend)
    , m_window(window)
{
}

void WaylandBackingStore::flush(std::span<const graphics::Rect> dirty)
{
    m_backend.present(m_window, m_pixels, dirty);
}

bool WaylandBackingStore::captureScreen(graphics::Rect area, graphics::Point at)
{
    return m_backend.captureScreen(m_pixels, area, at);
}

} // namespace ondessa::platform::wayland

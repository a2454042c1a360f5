/*
 * Both operations hand the backend this store's own pixels, so a capture lands in the store and
 * reaches the window only through a later flush.
 */
#include "platform/backends/headless/HeadlessBackingStore.h"

#include "platform/backends/headless/HeadlessBackend.h"

namespace ondessa::platform {

// The backend is kept by reference, so it must outlive the store.
HeadlessBackingStore::HeadlessBackingStore(HeadlessBackend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill)
    : WindowBackingStore(graphics::Surface(size.width, size.height, fill))
    , m_backend(backend)
    , m_window(window)
{
}

void HeadlessBackingStore::flush(std::span<const graphics::Rect> dirty)
{
    m_backend.showPixels(m_window, m_pixels, dirty);
}

bool HeadlessBackingStore::captureScreen(graphics::Rect area, graphics::Point at)
{
    return m_backend.captureScreen(m_pixels, area, at);
}

} // namespace ondessa::platform

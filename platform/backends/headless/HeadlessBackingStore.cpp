#include "platform/backends/headless/HeadlessBackingStore.h"

#include "platform/backends/headless/HeadlessBackend.h"

#include <memory>

namespace ondessa::platform {

HeadlessBackingStore::HeadlessBackingStore(HeadlessBackend& backend, WindowHandle window, graphics::Size size, graphics::Pixel fill)
    : WindowBackingStore(graphics::Surface(size.width, size.height, fill))
    , m_backend(backend)
    , m_window(window)
{
}

void HeadlessBackingStore::flush(std::span<const graphics::Rect> dirty)
{
    // Not one conditional expression: its mix of a temporary and m_pixels would copy the whole
    // store on every flush.
    if (m_pixelsHeldElsewhere)
        m_backend.showPixels(m_window, heldAndMasked(), dirty);
    else
        m_backend.showPixels(m_window, m_pixels, dirty);
    if (const PictureDrawing* drawing = pictureApart())
        m_backend.showPicture(m_window, *drawing->picture, drawing->at, dirty);
}

bool HeadlessBackingStore::keepsPicturesApart() const
{
    return m_backend.keepsPicturesApart();
}

bool HeadlessBackingStore::captureScreen(graphics::Rect area, graphics::Point at)
{
    const bool whole = at == graphics::Point {} && area.width == size().width && area.height == size().height;
    if (!m_backend.holdsCaptures() || !whole)
        return m_backend.captureScreen(pixels(), area, at);
    // As in the X11 store, a capture that covers the store whole never looks at its pixels;
    // where part of it lies off the screen, the store's pixels stay there.
    graphics::Rect desktop;
    for (const Monitor& monitor : m_backend.monitors())
        desktop = desktop.united(monitor.bounds);
    graphics::Surface held = area.intersected(desktop) == area ? graphics::Surface(size().width, size().height) : pixels();
    if (!m_backend.captureScreen(held, area, at))
        return false;
    m_held = std::move(held);
    holdPixelsElsewhere();
    return true;
}

std::function<graphics::Surface()> HeadlessBackingStore::keepHeldCopy()
{
    return [copy = std::make_shared<const graphics::Surface>(m_held)] { return *copy; };
}

graphics::Surface HeadlessBackingStore::heldAndMasked() const
{
    graphics::Surface shown = m_held;
    shown.maskRect(shown.rect(), m_heldMask);
    for (const graphics::Rect& covered : coveredOverHeld())
        shown.copyFrom(m_pixels, covered, { covered.x, covered.y });
    return shown;
}

void HeadlessBackingStore::fetchPixels()
{
    m_pixels.copyFrom(heldAndMasked(), rect(), { 0, 0 });
    m_held = {};
}

} // namespace ondessa::platform

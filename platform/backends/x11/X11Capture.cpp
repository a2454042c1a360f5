// Copies of the screen into surfaces. The root window's image holds what every window on it
// shows; it comes band by band through one small shared buffer, reused: replies through the
// connection would land in freshly allocated memory for every band, and a screen-sized shared
// buffer would be fresh memory on both sides.

#include "platform/backends/x11/X11Backend.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <algorithm>

namespace ondessa::platform::x11 {

namespace {

// A band of rows small enough that the reused buffer stays a fraction of the screen, large
// enough for few round trips.
constexpr int kBandBytes = 1 << 20;

} // namespace

bool X11Backend::captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    if (m_givenWindow)
        return captureScreenshot(target, area, at); // the root shows the daemon's window
    const int screenIndex = screenOf(area);
    area = toRoot(screenIndex, area);
    const graphics::Rect screen { 0, 0, m_screens[std::size_t(screenIndex)].desktop.width,
        m_screens[std::size_t(screenIndex)].desktop.height };
    graphics::Point to = at;
    const graphics::Rect from = graphics::clipCopy(area, screen, to, target.rect());
    if (from.isEmpty())
        return true;
    if (screenIndex != 0) {
        const ScreenPlace& place = m_screens[std::size_t(screenIndex)];
        Visual* rootVisual = DefaultVisual(m_display, place.number);
        return captureDrawable(place.root, X11PixelFormat(rootVisual->red_mask, rootVisual->green_mask, rootVisual->blue_mask),
            target, from, to);
    }
    return captureByBands(m_root, target, from, to);
}

bool X11Backend::captureDrawable(::Drawable drawable, const X11PixelFormat& format, graphics::Surface& target,
    graphics::Rect area, graphics::Point at)
{
    const int bandRows = std::max(1, kBandBytes / std::max(1, area.width * 4));
    for (int top = 0; top < area.height; top += bandRows) {
        const graphics::Rect band { area.x, area.y + top, area.width, std::min(bandRows, area.height - top) };
        X11ErrorTrap trap(m_display);
        XImage* image = XGetImage(m_display, drawable, band.x, band.y, unsigned(band.width), unsigned(band.height), AllPlanes, ZPixmap);
        const int error = trap.finish();
        if (image && error == Success)
            format.fromImage(*image, { 0, 0, band.width, band.height }, target, { at.x, at.y + top });
        if (image)
            XDestroyImage(image);
        if (!image || error != Success)
            return false;
    }
    return true;
}

bool X11Backend::captureByBands(Drawable source, graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    Visual* rootVisual = DefaultVisual(m_display, m_screen);
    const int rootDepth = DefaultDepth(m_display, m_screen);
    const X11PixelFormat format(rootVisual->red_mask, rootVisual->green_mask, rootVisual->blue_mask);
    const int screenWidth = m_screenSize.width;
    const int bandRows = std::max(1, kBandBytes / std::max(1, screenWidth * 4));
    if (!m_captureBand)
        m_captureBand = createSharedImage(rootVisual, rootDepth, screenWidth, bandRows);

    // A failure shows on the first band (the screen cannot be read at all), before any pixel lands.
    for (int top = 0; top < area.height; top += bandRows) {
        const graphics::Rect band { area.x, area.y + top, area.width, std::min(bandRows, area.height - top) };
        const graphics::Point to { at.x, at.y + top };
        X11ErrorTrap trap(m_display);
        XImage* image = nullptr;
        if (m_captureBand) {
            image = XShmCreateImage(m_display, rootVisual, unsigned(rootDepth), ZPixmap, m_captureBand->image->data,
                &m_captureBand->segment, unsigned(band.width), unsigned(band.height));
            if (image && !XShmGetImage(m_display, source, image, band.x, band.y, AllPlanes)) {
                image->data = nullptr;
                XDestroyImage(image);
                image = nullptr;
            }
        } else {
            image = XGetImage(m_display, source, band.x, band.y, unsigned(band.width), unsigned(band.height), AllPlanes, ZPixmap);
        }
        const int error = trap.finish();
        if (image && error == Success)
            format.fromImage(*image, { 0, 0, band.width, band.height }, target, to);
        if (image) {
            if (m_captureBand)
                image->data = nullptr; // the band's memory stays for the next capture
            XDestroyImage(image);
        }
        if (!image || error != Success)
            return false;
    }
    return true;
}

} // namespace ondessa::platform::x11

namespace ondessa::platform::x11 {

std::shared_ptr<X11ServerCopy> X11Backend::copyScreenFor(WindowHandle window, graphics::Size size, graphics::Rect area, graphics::Point at)
{
    const WindowState* state = findWindow(window);
    // In a daemon's window the root shows the daemon's own window: the desktop is its screenshot.
    if (!state || state->screen != 0 || screenOf(area) != 0 || m_givenWindow)
        return nullptr;
    // The pixmap's pixels go to the window as they are: the same depth and layout as the root's.
    Visual* rootVisual = DefaultVisual(m_display, m_screen);
    if (DefaultDepth(m_display, m_screen) != m_depth || rootVisual->red_mask != m_visual->red_mask
        || rootVisual->green_mask != m_visual->green_mask || rootVisual->blue_mask != m_visual->blue_mask)
        return nullptr;
    graphics::Point to = at;
    const graphics::Rect from = graphics::clipCopy(toRoot(0, area), { 0, 0, m_screenSize.width, m_screenSize.height }, to,
        { 0, 0, size.width, size.height });
    if (to != graphics::Point {} || from.width != size.width || from.height != size.height)
        return nullptr;
    return X11ServerCopy::copyOf(m_connection, m_root, m_depth, from, m_format);
}

bool X11Backend::readServerCopy(const X11ServerCopy& copy, graphics::Surface& target)
{
    return captureByBands(copy.pixmap(), target, { 0, 0, copy.size().width, copy.size().height }, { 0, 0 });
}

} // namespace ondessa::platform::x11

// Copies of the screen into surfaces. The root window's image holds what every window on it
// shows; it goes straight into a backing store's own segment where the server allows it, so no
// screen-sized buffer stands in between.

#include "platform/backends/x11/X11Backend.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <algorithm>

namespace ondessa::platform::x11 {

namespace {

// A band of rows small enough that the reused buffer stays a fraction of the screen.
constexpr int kBandBytes = 1 << 20;

} // namespace

bool X11Backend::captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    return captureScreen(target, nullptr, area, at);
}

bool X11Backend::captureScreen(graphics::Surface& target, SharedImage* own, graphics::Rect area, graphics::Point at)
{
    const int screenIndex = screenOf(area);
    area = toRoot(screenIndex, area);
    const graphics::Rect screen { 0, 0, m_screens[std::size_t(screenIndex)].desktop.width,
        m_screens[std::size_t(screenIndex)].desktop.height };
    graphics::Point to = at;
    const graphics::Rect from = graphics::clipCopy(area, screen, to, target.rect());
    if (from.isEmpty())
        return true;
    if (screenIndex != 0)
        return captureOtherScreen(m_screens[std::size_t(screenIndex)], target, from, to);

    SharedImage* shared = m_sharedMemoryAvailable ? own : nullptr;
    if (shared)
        waitForSharedImage(*shared); // the server may still be reading it for a put

    // Whole rows of a surface in the server's layout: one request writes them where they live.
    const Visual* rootVisual = DefaultVisual(m_display, m_screen);
    const bool rootIsOurs = m_layout == PixelLayout::Direct && DefaultDepth(m_display, m_screen) == m_depth
        && rootVisual->red_mask == m_visual->red_mask && rootVisual->green_mask == m_visual->green_mask
        && rootVisual->blue_mask == m_visual->blue_mask;
    if (shared && rootIsOurs && from.width == target.width()) {
        if (!captureInto(*shared, from, to.y))
            return false;
        // The server leaves the byte above the colour undefined; ours is opaque.
        m_format.fromImage(*shared->image, { 0, to.y, from.width, from.height }, target, to);
        return true;
    }
    return captureByBands(target, from, to);
}

bool X11Backend::captureInto(SharedImage& shared, graphics::Rect area, int top)
{
    char* rows = shared.image->data + std::size_t(top) * std::size_t(shared.image->bytes_per_line);
    XImage* header = XShmCreateImage(m_display, m_visual, unsigned(m_depth), ZPixmap, rows, &shared.segment,
        unsigned(area.width), unsigned(area.height));
    if (!header)
        return false;
    bool copied = false;
    if (header->bytes_per_line == shared.image->bytes_per_line) {
        X11ErrorTrap trap(m_display);
        const Status status = XShmGetImage(m_display, m_root, header, area.x, area.y, AllPlanes);
        copied = trap.finish() == Success && status;
    }
    header->data = nullptr;
    XDestroyImage(header);
    return copied;
}

bool X11Backend::captureOtherScreen(const ScreenPlace& place, graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    Visual* rootVisual = DefaultVisual(m_display, place.number);
    const X11PixelFormat format(rootVisual->red_mask, rootVisual->green_mask, rootVisual->blue_mask);
    const int bandRows = std::max(1, kBandBytes / std::max(1, area.width * 4));
    for (int top = 0; top < area.height; top += bandRows) {
        const graphics::Rect band { area.x, area.y + top, area.width, std::min(bandRows, area.height - top) };
        X11ErrorTrap trap(m_display);
        XImage* image = XGetImage(m_display, place.root, band.x, band.y, unsigned(band.width), unsigned(band.height), AllPlanes, ZPixmap);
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

bool X11Backend::captureByBands(graphics::Surface& target, graphics::Rect area, graphics::Point at)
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
            if (image && !XShmGetImage(m_display, m_root, image, band.x, band.y, AllPlanes)) {
                image->data = nullptr;
                XDestroyImage(image);
                image = nullptr;
            }
        } else {
            image = XGetImage(m_display, m_root, band.x, band.y, unsigned(band.width), unsigned(band.height), AllPlanes, ZPixmap);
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

/*
 * Reads the screen, or a pixmap in the server, into surfaces a band of rows at a time, and decides
 * when a capture can stay in the server as a pixmap instead. An area on the default screen goes
 * through the shared-memory band, or plain XGetImage where there is none; an area on another X
 * screen takes plain XGetImage with that screen's own format. A pixmap made by copyScreenFor comes
 * back later through readServerCopy, over the same band path.
 */
#include "platform/backends/x11/X11Capture.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <algorithm>

namespace ondessa::platform::x11 {

namespace {

// A band of rows small enough that the reused buffer stays a fraction of the screen, large
// enough for few round trips.
constexpr int kBandBytes = 1 << 20;

} // namespace

X11Capture::X11Capture(X11Connection& connection, X11Monitors& monitors, X11SharedMemory& sharedMemory, X11WindowLookup& windows)
    : m_connection(connection)
    , m_display(connection.display())
    , m_monitors(monitors)
    , m_sharedMemory(sharedMemory)
    , m_windows(windows)
{
}

bool X11Capture::captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    // The screen is looked up while the area is still in desktop coordinates; after toRoot it is
    // relative to that screen's root.
    const int screenIndex = m_monitors.screenOf(area);
    area = m_monitors.toRoot(screenIndex, area);
    const graphics::Rect screen { 0, 0, m_monitors.screen(screenIndex).desktop.width,
        m_monitors.screen(screenIndex).desktop.height };
    graphics::Point to = at;
    const graphics::Rect from = graphics::clipCopy(area, screen, to, target.rect());
    // Nothing of the area on the screen or in the target counts as success, and the target stays
    // untouched.
    if (from.isEmpty())
        return true;
    // The shared band is made for the default screen's visual and depth, so another screen is read
    // without it and converted by its own root's masks.
    if (screenIndex != 0) {
        const X11Monitors::ScreenPlace& place = m_monitors.screen(screenIndex);
        Visual* rootVisual = DefaultVisual(m_display, place.number);
        return captureDrawable(place.root, X11PixelFormat(rootVisual->red_mask, rootVisual->green_mask, rootVisual->blue_mask),
            target, from, to);
    }
    return captureByBands(m_connection.root(), target, from, to);
}

bool X11Capture::captureDrawable(::Drawable drawable, const X11PixelFormat& format, graphics::Surface& target,
    graphics::Rect area, graphics::Point at)
{
    // For an area 1920 wide a row takes 7680 bytes, so a band has 136 rows and 1080 rows take
    // seven full bands and one of 128. The inner max avoids dividing by zero, and the outer one
    // keeps the loop advancing when a single row exceeds the band size.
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

// The source must have the default root's depth and colour masks, since both the images and the
// conversion are set up from the root's visual.
bool X11Capture::captureByBands(Drawable source, graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    Visual* rootVisual = DefaultVisual(m_display, m_connection.screen());
    const int rootDepth = DefaultDepth(m_display, m_connection.screen());
    const X11PixelFormat format(rootVisual->red_mask, rootVisual->green_mask, rootVisual->blue_mask);
    const int screenWidth = m_monitors.rootSize().width;
    // Counted from the root's width, not the area's, because the band is kept between captures of
    // different widths. A root 2560 wide gives 102 rows.
    const int bandRows = std::max(1, kBandBytes / std::max(1, screenWidth * 4));
    if (!m_captureBand)
        m_captureBand = m_sharedMemory.create(rootVisual, rootDepth, screenWidth, bandRows);

    // A failure shows on the first band (the screen cannot be read at all), before any pixel lands.
    for (int top = 0; top < area.height; top += bandRows) {
        const graphics::Rect band { area.x, area.y + top, area.width, std::min(bandRows, area.height - top) };
        const graphics::Point to { at.x, at.y + top };
        X11ErrorTrap trap(m_display);
        XImage* image = nullptr;
        if (m_captureBand) {
            // Each band gets an image header of its own size over the same shared memory, because
            // XShmGetImage takes the width and height to read from the header. The last band is
            // often shorter than the others.
            image = XShmCreateImage(m_display, rootVisual, unsigned(rootDepth), ZPixmap, m_captureBand->image->data,
                &m_captureBand->segment, unsigned(band.width), unsigned(band.height));
            if (image && !XShmGetImage(m_display, source, image, band.x, band.y, AllPlanes)) {
                // The data belongs to the band's segment, so it is detached before the header is
                // destroyed, here as in the normal path below.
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

std::shared_ptr<X11ServerCopy> X11Capture::copyScreenFor(WindowHandle window, graphics::Size size, graphics::Rect area, graphics::Point at)
{
    const X11Window* state = m_windows.findWindow(window);
    // Confined to a daemon's window, the root shows the daemon's own window: the desktop is
    // its screenshot.
    if (!state || state->screen != 0 || m_monitors.screenOf(area) != 0 || m_monitors.confined())
        return nullptr;
    // The pixmap's pixels go to the window as they are: the same depth and layout as the root's.
    const int screen = m_connection.screen();
    Visual* rootVisual = DefaultVisual(m_display, screen);
    Visual* visual = m_connection.visual();
    if (DefaultDepth(m_display, screen) != m_connection.depth() || rootVisual->red_mask != visual->red_mask
        || rootVisual->green_mask != visual->green_mask || rootVisual->blue_mask != visual->blue_mask)
        return nullptr;
    const graphics::Size rootSize = m_monitors.rootSize();
    graphics::Point to = at;
    const graphics::Rect from = graphics::clipCopy(m_monitors.toRoot(0, area), { 0, 0, rootSize.width, rootSize.height }, to,
        { 0, 0, size.width, size.height });
    // The copy must cover the store exactly: a store 1920 wide with only 1910 columns captured
    // would leave ten without pixels from the copy. Null sends the caller to the ordinary capture.
    if (to != graphics::Point {} || from.width != size.width || from.height != size.height)
        return nullptr;
    return X11ServerCopy::copyOf(m_connection.serverCopyConnection(), m_connection.root(), m_connection.depth(), from,
        m_connection.format());
}

bool X11Capture::readServerCopy(const X11ServerCopy& copy, graphics::Surface& target)
{
    // The band path fits the pixmap because copyScreenFor makes one only where our depth and masks
    // equal the root's.
    return captureByBands(copy.pixmap(), target, { 0, 0, copy.size().width, copy.size().height }, { 0, 0 });
}

} // namespace ondessa::platform::x11

/*
 * Draws a backing store's pixels, or pixmaps already in the X server, onto windows. flush picks a
 * way for each dirty rectangle: through the window's shared band when it fits, as plain requests
 * of a few rows when it does not, or in another screen's visual for windows there. flushServerCopy
 * starts from a pixmap instead and layers a mask, pixels and a picture over it. Both find the
 * window by its handle, clip to it and leave the private methods to queue the drawing before one
 * last XFlush. keepInServer makes the pixmaps, and showsFromServer tells which windows can use
 * them.
 */
#include "platform/backends/x11/X11Presenter.h"

#include <algorithm>
#include <cstdlib>

namespace ondessa::platform::x11 {

namespace {

// A window's shared band: up to about 2 MB of its rows, which hold a moving picture's rectangle
// in one put, laid out as that rectangle.
int sharedImageRows(int width, int height)
{
    // At 4 bytes a pixel a 1920 wide window gets 2097152 / 7680 = 273 rows. The clamp keeps at
    // least one row for very wide windows and no more rows than a small window has.
    constexpr int kSharedBytes = 2 << 20;
    return std::clamp(kSharedBytes / std::max(1, width * 4), 1, std::max(1, height));
}

// Requests of plain pixels stay this small: the server's request buffer never grows to a screen,
// and any buffer Xlib takes for one comes from the heap again and again, not fresh each time.
constexpr int kRequestBytes = 64 << 10;

} // namespace

X11Presenter::X11Presenter(X11Connection& connection, X11Monitors& monitors, X11SharedMemory& sharedMemory,
    X11WindowLookup& windows, X11EventPump& eventPump)
    : m_connection(connection)
    , m_display(connection.display())
    , m_monitors(monitors)
    , m_sharedMemory(sharedMemory)
    , m_windows(windows)
    , m_eventPump(eventPump)
{
}

GC X11Presenter::graphicsContext(const X11Window& state)
{
    // A GC works only with drawables of the screen and depth it was made for, so other screens
    // cannot share the connection's. Theirs is made from the first window drawn there and kept in
    // the screen's entry.
    if (state.screen == 0)
        return m_connection.windowGc(state.xWindow);
    GC& gc = m_monitors.screen(state.screen).gc;
    if (!gc)
        gc = XCreateGC(m_display, state.xWindow, 0, nullptr);
    return gc;
}

void X11Presenter::flush(WindowHandle window, const graphics::Surface& surface, std::span<const graphics::Rect> dirty,
    const PictureInServer* picture)
{
    const X11Window* state = m_windows.findWindow(window);
    if (!state || surface.isEmpty())
        return;
    // The surface and the window can differ in size, so drawing stays within what both have.
    const graphics::Rect limit = surface.rect().intersected({ 0, 0, state->bounds.width, state->bounds.height });
    if (limit.isEmpty())
        return;

    // The band is made for the connection's own visual and a pixmap cannot be copied to another
    // screen, so here the pixels are always converted and `picture` is not used.
    if (state->screen != 0) {
        for (const graphics::Rect& rect : dirty)
            if (const graphics::Rect area = rect.intersected(limit); !area.isEmpty())
                presentOnOtherScreen(*state, surface, area);
        XFlush(m_display);
        return;
    }

    Band& band = m_bands[window];
    if (m_sharedMemory.available()) {
        const int rows = sharedImageRows(state->bounds.width, state->bounds.height);
        // The band follows the window's size, so a resize replaces it. The old one is let go
        // before the new one is asked for, so that this map never holds both.
        const bool fits = band && band->image->width == state->bounds.width && band->image->height == rows;
        if (!fits) {
            band.reset();
            band = m_sharedMemory.create(m_connection.visual(), m_connection.depth(), state->bounds.width, rows);
        }
    }
    // Zero when there is no band, also after a failed create. No area with pixels fits in zero
    // bytes, so `present` then takes the plain way and never dereferences a null band.
    const std::size_t bandBytes = band ? std::size_t(band->image->bytes_per_line) * std::size_t(band->image->height) : 0;

    bool grabbed = false;
    auto present = [&](graphics::Rect area) {
        // Bytes are compared, not rows, because the band is laid out anew for each area. In a
        // 1920x1080 window the band has 2096640 bytes, so a 1280x400 area (2048000 bytes) fits
        // although it is taller than the band's 273 rows.
        if (std::size_t(area.width) * std::size_t(area.height) * 4 <= bandBytes) {
            presentThroughBand(*state, *band, surface, area);
            return;
        }
        // Larger than the band (the first frame, an exposure): plain requests of a few rows each,
        // rather than a shared screen whose every page would be fresh to both sides. Under a
        // server grab, so other clients never see the frame half drawn.
        const int rows = std::max(1, kRequestBytes / (area.width * 4));
        // An area that goes in one request needs no grab. The flag keeps it to one grab for the
        // whole flush, however many areas need it.
        if (!grabbed && area.height > rows) {
            XGrabServer(m_display);
            grabbed = true;
        }
        for (int top = area.y; top < area.bottom(); top += rows)
            presentWithoutSharing(*state, surface, { area.x, top, area.width, std::min(rows, area.bottom() - top) });
    };
    const graphics::Rect pictureArea = picture ? picture->area() : graphics::Rect {};
    for (const graphics::Rect& rect : dirty) {
        const graphics::Rect area = rect.intersected(limit);
        if (area.isEmpty())
            continue;
        // Our pixels are stale under the picture: only what lies outside it goes from here.
        graphics::forEachPartOutside(area, pictureArea, present);
        if (picture)
            showPicture(*state, *picture, area);
    }
    // The ungrab has to be queued before the flush: left in Xlib's buffer, it would keep other
    // clients frozen until something else sent it.
    if (grabbed)
        XUngrabServer(m_display);
    XFlush(m_display);
}

void X11Presenter::presentThroughBand(const X11Window& state, X11SharedMemory::Image& shared, const graphics::Surface& surface,
    graphics::Rect area)
{
    // Only a header is allocated here, over the band's memory and with lines as long as the area
    // needs. This is why one band serves rectangles of different shapes.
    XImage* header = XShmCreateImage(m_display, m_connection.visual(), unsigned(m_connection.depth()), ZPixmap,
        shared.image->data, &shared.segment, unsigned(area.width), unsigned(area.height));
    if (!header)
        return;
    // The server reads the band some time after the put is queued. Converting new pixels before it
    // has finished would change the picture still being shown, so each put waits for the one
    // before.
    m_eventPump.waitForPuts([&] { return shared.putPending; });
    m_connection.format().toImage(surface, area, *header, { 0, 0 });
    // The last argument, True, asks for a completion event. X11SharedMemory::noteCompletion clears
    // putPending when it is handed that event.
    XShmPutImage(m_display, state.xWindow, graphicsContext(state), header, 0, 0, area.x, area.y,
        unsigned(area.width), unsigned(area.height), True);
    shared.putPending = true;
    header->data = nullptr; // the band's memory stays for the next put
    XDestroyImage(header);
}

bool X11Presenter::describeSurface(const graphics::Surface& surface, XImage& image) const
{
    // In any other layout the surface's words are not what the server expects, so callers must
    // convert them or do without.
    if (m_connection.layout() != X11Connection::PixelLayout::Direct || surface.isEmpty())
        return false;
    image = {};
    image.width = surface.width();
    image.height = surface.height();
    image.format = ZPixmap;
    // The image borrows the surface's memory: it is good only while the surface lives, and must
    // not go to XDestroyImage, which would free those pixels. The cast is needed because XImage
    // has no const data pointer.
    image.data = const_cast<char*>(reinterpret_cast<const char*>(surface.data()));
    image.byte_order = m_connection.clientByteOrder();
    image.bitmap_unit = 32;
    image.bitmap_bit_order = m_connection.clientByteOrder();
    image.bitmap_pad = 32;
    image.depth = m_connection.depth();
    image.bytes_per_line = int(surface.strideBytes());
    image.bits_per_pixel = 32;
    image.red_mask = m_connection.visual()->red_mask;
    image.green_mask = m_connection.visual()->green_mask;
    image.blue_mask = m_connection.visual()->blue_mask;
    // XInitImage checks the fields and fills in the image's function pointers, so it comes after
    // they are set.
    return XInitImage(&image) != 0;
}

// Windows on another X screen (covers) draw in that screen's visual, converted band by band.
void X11Presenter::presentOnOtherScreen(const X11Window& state, const graphics::Surface& surface, graphics::Rect area)
{
    const X11Monitors::ScreenPlace& place = m_monitors.screen(state.screen);
    // Up to 1 MB of rows at a time: 1048576 / 7680 = 136 rows for an area 1920 wide. The upper
    // bound relies on the area not being empty, which flush has checked.
    const int rows = std::clamp((1 << 20) / std::max(1, area.width * 4), 1, area.height);
    XImage* image = XCreateImage(m_display, place.visual, unsigned(place.depth), ZPixmap, 0, nullptr, unsigned(area.width),
        unsigned(rows), 32, 0);
    if (!image)
        return;
    // Allocated once XCreateImage has worked out the line length for this visual, and with malloc
    // because XDestroyImage releases it with free.
    image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * std::size_t(rows)));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    const GC gc = graphicsContext(state);
    // One image serves all the bands, since XPutImage has taken the pixels by the time it returns.
    // The last band may be shorter.
    for (int top = area.y; top < area.bottom(); top += rows) {
        const graphics::Rect band { area.x, top, area.width, std::min(rows, area.bottom() - top) };
        place.format.toImage(surface, band, *image, { 0, 0 });
        XPutImage(m_display, state.xWindow, gc, image, 0, 0, band.x, band.y, unsigned(band.width), unsigned(band.height));
    }
    XDestroyImage(image); // frees the pixels too
}

// Sends `area` as it is given: cutting it into small requests, grabbing the server and flushing
// are left to the callers.
void X11Presenter::presentWithoutSharing(const X11Window& state, const graphics::Surface& surface, graphics::Rect area)
{
    const GC gc = graphicsContext(state);
    if (m_connection.layout() == X11Connection::PixelLayout::Direct) {
        // Our pixels are already the server's: describe the surface as an image and send it.
        XImage image;
        if (!describeSurface(surface, image))
            return;
        // Source and destination positions are the same because the image describes the whole
        // surface, whose origin is the window's.
        XPutImage(m_display, state.xWindow, gc, &image, area.x, area.y, area.x, area.y, unsigned(area.width),
            unsigned(area.height));
        return;
    }
    XImage* image = XCreateImage(m_display, m_connection.visual(), unsigned(m_connection.depth()), ZPixmap, 0, nullptr,
        unsigned(area.width), unsigned(area.height), 32, 0);
    if (!image)
        return;
    image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * std::size_t(area.height)));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    m_connection.format().toImage(surface, area, *image, { 0, 0 });
    XPutImage(m_display, state.xWindow, gc, image, 0, 0, area.x, area.y, unsigned(area.width), unsigned(area.height));
    XDestroyImage(image); // frees the pixels too
}

void X11Presenter::flushServerCopy(WindowHandle window, const X11ServerCopy& copy, graphics::Pixel mask,
    std::span<const graphics::Rect> dirty, const graphics::Surface& pixels, std::span<const graphics::Rect> covered,
    const PictureInServer* picture)
{
    // This way is for windows on our own screen, as showsFromServer reports: XCopyArea needs the
    // pixmap and the window to share a root and a depth.
    const X11Window* state = m_windows.findWindow(window);
    if (!state)
        return;
    const graphics::Rect limit = graphics::Rect { 0, 0, copy.size().width, copy.size().height }.intersected(
        { 0, 0, state->bounds.width, state->bounds.height });
    const GC gc = m_connection.serverCopyGc(state->xWindow);
    // An AND in the visual's layout is exactly the AND of our pixels converted, since each
    // channel keeps its top bits.
    const X11PixelFormat& format = m_connection.format();
    const unsigned long maskValue = format.toValue(mask);
    // A mask that converts to the same value as all ones would change nothing, so its fill is left
    // out.
    const bool masked = maskValue != format.toValue(0xFFFFFFFFu);
    // Under a grab, so other clients never see the copy before its mask and what covers it.
    XGrabServer(m_display);
    for (const graphics::Rect& rect : dirty) {
        const graphics::Rect area = rect.intersected(limit);
        if (area.isEmpty())
            continue;
        // Set again for each rectangle, since the turn before may have left the GC at GXand.
        XSetFunction(m_display, gc, GXcopy);
        XCopyArea(m_display, copy.pixmap(), state->xWindow, gc, area.x, area.y, unsigned(area.width), unsigned(area.height),
            area.x, area.y);
        if (masked) {
            // Filling with GXand keeps only the bits set in both: a channel of 0xC8 under a mask
            // of 0x7F becomes 0x48.
            XSetFunction(m_display, gc, GXand);
            XSetForeground(m_display, gc, maskValue);
            XFillRectangle(m_display, state->xWindow, gc, area.x, area.y, unsigned(area.width), unsigned(area.height));
        }
        // These pixels replace the masked copy, so the mask does not touch them. They must come
        // after the fill for that reason, and before the picture, which lies on top.
        for (const graphics::Rect& drawn : covered) {
            const graphics::Rect part = drawn.intersected(area);
            const int rows = std::max(1, kRequestBytes / std::max(1, part.width * 4));
            for (int top = part.y; top < part.bottom(); top += rows)
                presentWithoutSharing(*state, pixels, { part.x, top, part.width, std::min(rows, part.bottom() - top) });
        }
        if (picture)
            showPicture(*state, *picture, area);
    }
    XUngrabServer(m_display);
    XFlush(m_display);
}

void X11Presenter::showPicture(const X11Window& state, const PictureInServer& picture, graphics::Rect area)
{
    const graphics::Rect part = area.intersected(picture.area());
    if (part.isEmpty())
        return;
    const GC gc = m_connection.serverCopyGc(state.xWindow);
    // flushServerCopy uses this same GC and may have just set it to GXand, which would blend the
    // picture with what lies below.
    XSetFunction(m_display, gc, GXcopy);
    // Window positions become positions in the pixmap: with the picture at (100, 50), a part
    // starting at (120, 80) is read from (20, 30).
    XCopyArea(m_display, picture.copy.pixmap(), state.xWindow, gc, part.x - picture.at.x, part.y - picture.at.y,
        unsigned(part.width), unsigned(part.height), part.x, part.y);
}

std::unique_ptr<X11ServerCopy> X11Presenter::keepInServer(const graphics::Surface& pixels)
{
    XImage image;
    if (!describeSurface(pixels, image))
        return nullptr;
    // The header and the surface are needed only during this call, as the pixels are sent before
    // it returns.
    return X11ServerCopy::keep(m_connection.serverCopyConnection(), m_connection.root(), m_connection.depth(), image,
        m_connection.format());
}

std::function<graphics::Surface()> X11Presenter::keepCopy(const graphics::Surface& pixels)
{
    // Shared because a std::function must be copyable. The pixmap lives until the last copy of the
    // function goes, and each call reads it back afresh.
    std::shared_ptr<X11ServerCopy> copy = keepInServer(pixels);
    if (!copy)
        return {};
    return [copy] { return copy->read(); };
}

bool X11Presenter::showsFromServer(WindowHandle window) const
{
    const X11Window* state = m_windows.findWindow(window);
    return state && state->screen == 0 && m_connection.layout() == X11Connection::PixelLayout::Direct;
}

void X11Presenter::forget(WindowHandle window)
{
    // Erasing a window that has no entry does nothing.
    m_bands.erase(window);
}

void X11Presenter::dropBands()
{
    // With shared memory unavailable, the next flush finds a null band and sends plain requests.
    m_bands.clear();
}

} // namespace ondessa::platform::x11

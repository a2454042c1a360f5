/*
 * Creates pixmaps in the server, filled from our pixels or from a window, and reads them back.
 * Both factories run under an error trap and hand out an object only once the server has reported
 * no error. The object owns its pixmap and reaches the display through a shared pointer that is
 * cleared on disconnect, so it may outlive the connection.
 */
#include "platform/backends/x11/X11ServerCopy.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <X11/Xutil.h>

#include <algorithm>

namespace ondessa::platform::x11 {

namespace {

// Puts stay small, so neither the server's request buffer nor any buffer of ours grows to a
// screen of fresh memory; reads (off the way to any frame) come in fewer, larger round trips.
constexpr int kPutBytes = 64 << 10;
constexpr int kReadBytes = 256 << 10;

int bandRows(int bytes, int width)
{
    // For a width of 1920 this gives 8 rows to a put and 34 to a read. A row larger than the limit
    // still goes whole.
    return std::max(1, bytes / std::max(1, width * 4));
}

} // namespace

std::unique_ptr<X11ServerCopy> X11ServerCopy::keep(const Connection& connection, ::Window root, int depth, XImage& image,
    const X11PixelFormat& format)
{
    Display* display = *connection;
    const graphics::Size size { image.width, image.height };
    if (!display || size.width <= 0 || size.height <= 0)
        return nullptr;
    X11ErrorTrap trap(display);
    // XCreatePixmap returns an id without waiting for the server, so a lack of memory shows only
    // as an error that the trap catches later.
    const Pixmap pixmap = XCreatePixmap(display, root, unsigned(size.width), unsigned(size.height), unsigned(depth));
    const GC gc = XCreateGC(display, pixmap, 0, nullptr);
    const int rows = bandRows(kPutBytes, size.width);
    for (int top = 0; top < size.height; top += rows)
        XPutImage(display, pixmap, gc, &image, 0, top, 0, top, unsigned(size.width), unsigned(std::min(rows, size.height - top)));
    XFreeGC(display, gc);
    if (trap.finish() != Success) {
        XFreePixmap(display, pixmap);
        return nullptr;
    }
    return std::unique_ptr<X11ServerCopy>(new X11ServerCopy(connection, pixmap, size, format));
}

std::unique_ptr<X11ServerCopy> X11ServerCopy::copyOf(const Connection& connection, ::Window window, int depth,
    graphics::Rect area, const X11PixelFormat& format)
{
    Display* display = *connection;
    if (!display || area.isEmpty())
        return nullptr;
    X11ErrorTrap trap(display);
    const Pixmap pixmap = XCreatePixmap(display, window, unsigned(area.width), unsigned(area.height), unsigned(depth));
    XGCValues values {};
    // Without this, windows inside the source would be clipped out of the copy.
    values.subwindow_mode = IncludeInferiors;
    // Otherwise the copy would make the server send exposure events that nobody here waits for.
    values.graphics_exposures = False;
    const GC gc = XCreateGC(display, pixmap, GCSubwindowMode | GCGraphicsExposures, &values);
    // The area's top-left lands at the pixmap's origin, so later readers count from (0, 0).
    XCopyArea(display, window, pixmap, gc, area.x, area.y, unsigned(area.width), unsigned(area.height), 0, 0);
    XFreeGC(display, gc);
    if (trap.finish() != Success) {
        XFreePixmap(display, pixmap);
        return nullptr;
    }
    return std::unique_ptr<X11ServerCopy>(new X11ServerCopy(connection, pixmap, { area.width, area.height }, format));
}

X11ServerCopy::~X11ServerCopy()
{
    // After a disconnect there is nothing to free: the server drops a client's pixmaps when its
    // connection closes.
    if (Display* display = *m_connection)
        XFreePixmap(display, m_pixmap);
}

graphics::Surface X11ServerCopy::read() const
{
    Display* display = *m_connection;
    if (!display)
        return {};
    graphics::Surface pixels(m_size.width, m_size.height);
    const int rows = bandRows(kReadBytes, m_size.width);
    for (int top = 0; top < m_size.height; top += rows) {
        const int height = std::min(rows, m_size.height - top);
        X11ErrorTrap trap(display);
        XImage* band = XGetImage(display, m_pixmap, 0, top, unsigned(m_size.width), unsigned(height), AllPlanes, ZPixmap);
        // Evaluated before the band is used, so that an image that came with an error is destroyed
        // but not converted.
        const bool failed = trap.finish() != Success || !band;
        if (band) {
            if (!failed)
                m_format.fromImage(*band, { 0, 0, m_size.width, height }, pixels, { 0, top });
            XDestroyImage(band);
        }
        // One failed band gives up the whole read, so callers never get a partly filled surface.
        if (failed)
            return {};
    }
    return pixels;
}

} // namespace ondessa::platform::x11

#pragma once
// Pixels kept in the X server, in a pixmap, until someone reads them back: a copy that costs
// this process no memory and no time beyond sending them, or none at all where it is copied
// from the screen in the server. Sent only from pixels in the server's own layout (TrueColor in
// 32-bit words), so they come back exactly as they went.

#include "platform/backends/x11/X11PixelFormat.h"
#include "platform/graphics/Surface.h"

#include <X11/Xlib.h>

#include <memory>

namespace ondessa::platform::x11 {

class X11ServerCopy {
public:
    // The connection copies are made on; the backend clears it as it disconnects, after which a
    // copy reads back as nothing and frees nothing.
    using Connection = std::shared_ptr<Display*>;

    // Sends `pixels`, described by `image` (their memory, in the layout of a window of `depth`
    // on `root`), into a new pixmap; null where the server cannot hold it.
    static std::unique_ptr<X11ServerCopy> keep(const Connection& connection, ::Window root, int depth, XImage& image,
        const X11PixelFormat& format);
    // Copies `area` of `window` (a root: with every window on it) into a new pixmap of its
    // depth, in the server; null where the server cannot hold it.
    static std::unique_ptr<X11ServerCopy> copyOf(const Connection& connection, ::Window window, int depth,
        graphics::Rect area, const X11PixelFormat& format);
    ~X11ServerCopy();
    X11ServerCopy(const X11ServerCopy&) = delete;
    X11ServerCopy& operator=(const X11ServerCopy&) = delete;

    // The pixels as they were sent; empty once the connection is gone or the server fails.
    graphics::Surface read() const;
    Pixmap pixmap() const { return m_pixmap; }
    graphics::Size size() const { return m_size; }

private:
    X11ServerCopy(Connection connection, Pixmap pixmap, graphics::Size size, const X11PixelFormat& format)
        : m_connection(std::move(connection)), m_pixmap(pixmap), m_size(size), m_format(format) { }

    Connection m_connection;
    Pixmap m_pixmap;
    graphics::Size m_size;
    X11PixelFormat m_format;
};

} // namespace ondessa::platform::x11

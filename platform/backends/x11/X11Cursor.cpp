#include "platform/backends/x11/X11Cursor.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdint>

namespace ondessa::platform::x11 {

X11Cursor::X11Cursor(X11Connection& connection)
    : m_connection(connection)
{
}

X11Cursor::~X11Cursor()
{
    if (m_blank)
        XFreeCursor(m_connection.display(), m_blank);
}

::Cursor X11Cursor::blank()
{
    if (m_blank)
        return m_blank;
    // A 1x1 cursor whose mask lets nothing through. Made with bare requests: Xlib's own calls
    // for a bitmap and a cursor first load libXcursor, which reads the resource files and
    // searches the cursor themes on disk, milliseconds of the saver's start for a cursor no
    // theme has.
    xcb_connection_t* connection = XGetXCBConnection(m_connection.display());
    const xcb_pixmap_t empty = xcb_generate_id(connection);
    xcb_create_pixmap(connection, 1, empty, xcb_window_t(m_connection.root()), 1, 1);
    const xcb_gcontext_t clear = xcb_generate_id(connection);
    const std::uint32_t zero = 0;
    xcb_create_gc(connection, clear, empty, XCB_GC_FOREGROUND, &zero);
    const xcb_rectangle_t pixel { 0, 0, 1, 1 };
    xcb_poly_fill_rectangle(connection, empty, clear, 1, &pixel);
    xcb_free_gc(connection, clear);
    const xcb_cursor_t cursor = xcb_generate_id(connection);
    xcb_create_cursor(connection, cursor, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_pixmap(connection, empty);
    m_blank = ::Cursor(cursor);
    return m_blank;
}

::Cursor X11Cursor::forWindow(WindowKind kind)
{
    return m_visible && kind != WindowKind::Cover ? None : blank();
}

void X11Cursor::apply(const X11Window& window)
{
    if (m_visible && window.kind != WindowKind::Cover)
        XUndefineCursor(m_connection.display(), window.xWindow);
    else
        XDefineCursor(m_connection.display(), window.xWindow, blank());
    if (window.grabbing)
        XChangeActivePointerGrab(m_connection.display(), ButtonPressMask | ButtonReleaseMask | PointerMotionMask, forGrab(), CurrentTime);
}

} // namespace ondessa::platform::x11

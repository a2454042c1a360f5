#include "platform/backends/x11/X11Backend.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdint>

namespace ondessa::platform::x11 {

::Cursor X11Backend::blankCursor()
{
    if (m_blankCursor)
        return m_blankCursor;
    // A 1x1 cursor whose mask lets nothing through. Made with bare requests: Xlib's own calls
    // for a bitmap and a cursor first load libXcursor, which reads the resource files and
    // searches the cursor themes on disk, milliseconds of the saver's start for a cursor no
    // theme has.
    xcb_connection_t* connection = XGetXCBConnection(m_display);
    const xcb_pixmap_t empty = xcb_generate_id(connection);
    xcb_create_pixmap(connection, 1, empty, xcb_window_t(m_root), 1, 1);
    const xcb_gcontext_t clear = xcb_generate_id(connection);
    const std::uint32_t zero = 0;
    xcb_create_gc(connection, clear, empty, XCB_GC_FOREGROUND, &zero);
    const xcb_rectangle_t pixel { 0, 0, 1, 1 };
    xcb_poly_fill_rectangle(connection, empty, clear, 1, &pixel);
    xcb_free_gc(connection, clear);
    const xcb_cursor_t cursor = xcb_generate_id(connection);
    xcb_create_cursor(connection, cursor, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
    xcb_free_pixmap(connection, empty);
    m_blankCursor = ::Cursor(cursor);
    return m_blankCursor;
}

void X11Backend::applyCursor(const WindowState& state)
{
    if (state.given)
        return; // the daemon's cursor, blank over its window, shown in the preview
    if (m_cursorVisible && state.kind != WindowKind::Cover)
        XUndefineCursor(m_display, state.xWindow);
    else
        XDefineCursor(m_display, state.xWindow, blankCursor());
    if (state.grabbing)
        XChangeActivePointerGrab(m_display, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
            m_cursorVisible ? None : blankCursor(), CurrentTime);
}

void X11Backend::setCursorVisible(bool visible)
{
    m_cursorVisible = visible;
    for (const auto& [handle, state] : m_windows)
        applyCursor(state);
    XFlush(m_display);
}

} // namespace ondessa::platform::x11

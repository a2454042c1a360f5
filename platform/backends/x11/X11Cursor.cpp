#include "platform/backends/x11/X11Backend.h"

namespace ondessa::platform::x11 {

::Cursor X11Backend::blankCursor()
{
    if (m_blankCursor)
        return m_blankCursor;
    // A 1x1 cursor whose mask lets nothing through.
    const char emptyBits[1] = { 0 };
    const Pixmap empty = XCreateBitmapFromData(m_display, m_root, emptyBits, 1, 1);
    XColor black {};
    m_blankCursor = XCreatePixmapCursor(m_display, empty, empty, &black, &black, 0, 0);
    XFreePixmap(m_display, empty);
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

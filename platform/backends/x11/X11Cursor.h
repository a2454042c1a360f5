#pragma once
// The pointer's look over our windows: the default cursor, or none (a blank cursor) while the
// program hides it. A cover never shows it: the saver's grab reports the pointer over it.

#include "platform/backends/x11/X11Connection.h"
#include "platform/backends/x11/X11Window.h"

namespace ondessa::platform::x11 {

class X11Cursor {
public:
    explicit X11Cursor(X11Connection& connection);
    ~X11Cursor();
    X11Cursor(const X11Cursor&) = delete;
    X11Cursor& operator=(const X11Cursor&) = delete;

    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    // The cursor a new window of `kind` starts with (None: its parent's).
    ::Cursor forWindow(WindowKind kind);
    // The cursor an active grab shows.
    ::Cursor forGrab() { return m_visible ? None : blank(); }
    // `window` and its grab, if it holds one, show the cursor as it is now.
    void apply(const X11Window& window);

private:
    ::Cursor blank();

    X11Connection& m_connection;
    ::Cursor m_blank = 0;
    bool m_visible = true;
};

} // namespace ondessa::platform::x11

#pragma once
// Our own windows: the table of them, making, moving, showing and hiding them, the properties
// window managers read, and the keyboard focus of new dialogs and message boxes. Full-screen
// windows and covers are override-redirect; the full-screen window grabs keyboard and pointer
// while shown. Dialogs and message boxes are ordinary managed windows.

#include "platform/backends/x11/X11Connection.h"
#include "platform/backends/x11/X11Cursor.h"
#include "platform/backends/x11/X11InstanceGuard.h"
#include "platform/backends/x11/X11Monitors.h"
#include "platform/backends/x11/X11Window.h"
#include "platform/core/ProgramIdentity.h"

#include <unordered_map>

namespace ondessa::platform::x11 {

class X11Windows {
public:
    X11Windows(X11Connection& connection, X11Monitors& monitors, X11Cursor& cursor, X11InstanceGuard& instanceGuard,
        const ProgramIdentity& identity);
    // Destroys the windows still here; their errors stay expected until the connection closes.
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // A handle no window has had, for a window of any kind.
    WindowHandle newHandle() { return m_nextHandle++; }

    WindowHandle create(const WindowDescription& description);
    void destroy(WindowHandle window);
    void setBounds(WindowHandle window, graphics::Rect bounds);
    // Showing the full-screen window takes both grabs first, or throws DisplayFailure.
    void show(WindowHandle window);
    void hide(WindowHandle window);

    X11Window* find(WindowHandle window);
    const X11Window* find(WindowHandle window) const;
    WindowHandle handleOf(::Window xWindow) const;

    // Every window shows the cursor as it is now.
    void applyCursor();
    // New dialogs and message boxes take the keyboard focus as they would on Windows.
    void requestFocus(WindowHandle handle);

private:
    void applyWindowProperties(const X11Window& state, const WindowDescription& description);
    void applySizeHints(const X11Window& state);
    // Takes both grabs for the full-screen window, or throws DisplayFailure.
    void grabInput(X11Window& state);
    // Both grabs on `window`, or neither.
    bool holdInputOn(::Window window);
    void releaseInput(X11Window& state);
    bool windowManagerRunning();
    WindowHandle topmostDialog(WindowHandle except = kNoWindow) const;

    X11Connection& m_connection;
    Display* m_display;
    X11Monitors& m_monitors;
    X11Cursor& m_cursor;
    X11InstanceGuard& m_instanceGuard;
    const ProgramIdentity& m_identity;
    std::unordered_map<WindowHandle, X11Window> m_windows;
    WindowHandle m_nextHandle = 1;
    unsigned long m_shownSerial = 0;
};

} // namespace ondessa::platform::x11

#pragma once
// The window a screen-saver daemon gives us to draw into (XScreenSaver's full-screen window, or
// the small preview window of its settings), as the program's full-screen window. The window
// stays the daemon's: we only draw into it and follow its size and place, which make the whole
// desktop the program knows. No grabs, no cursor, no input: the daemon holds the input, blanks
// the cursor, shows and hides the window, and ends us with a signal (SIGTERM, SIGINT, SIGHUP),
// which ends the program through its event loop. Before blanking, the daemon copies the screen
// into a pixmap it names on the window: by the time we run the root shows only its black
// window, so that screenshot is the program's desktop image.

#include "platform/backends/x11/X11Capture.h"
#include "platform/backends/x11/X11Connection.h"
#include "platform/backends/x11/X11Monitors.h"
#include "platform/backends/x11/X11Window.h"
#include "platform/linux/TerminationSignals.h"

#include <optional>
#include <string>

namespace ondessa::platform::x11 {

class X11GivenWindow {
public:
    // How `window` draws; nothing (with why) where it does not exist or cannot be drawn in.
    static std::optional<X11Connection::Drawing> inspect(Display* display, ::Window window, std::string& error);

    // Follows `window`'s size and end from here on; `inspect` found it drawable.
    X11GivenWindow(X11Connection& connection, X11Monitors& monitors, X11Capture& capture, ::Window window);
    X11GivenWindow(const X11GivenWindow&) = delete;
    X11GivenWindow& operator=(const X11GivenWindow&) = delete;

    ::Window xWindow() const { return m_window.xWindow; }
    // Its size and place on its root as last read.
    const graphics::Rect& bounds() const { return m_bounds; }
    linuxos::TerminationSignals& terminationSignals() { return m_terminationSignals; }

    // The program's full-screen window is this one, known by `handle` until `detach`.
    WindowHandle attach(WindowHandle handle);
    void detach();
    WindowHandle handle() const { return m_handle; }
    // The window behind `handle`, if it is this one.
    X11Window* find(WindowHandle handle);

    // The daemon changed its size or place: true when the program's monitors changed with it.
    bool followBounds();
    // The part of the daemon's screenshot under the window; false (black) where there is none,
    // it cannot be read, or the user's settings forbid desktop images.
    bool captureScreenshot(graphics::Surface& target, graphics::Rect area, graphics::Point at);

private:
    void readBounds();

    X11Connection& m_connection;
    Display* m_display;
    X11Monitors& m_monitors;
    X11Capture& m_capture;
    X11Window m_window; // as the program's full-screen window sees it
    WindowHandle m_handle = kNoWindow;
    graphics::Rect m_bounds; // on its root
    linuxos::TerminationSignals m_terminationSignals;
};

} // namespace ondessa::platform::x11

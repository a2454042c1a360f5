#pragma once
// Xlib reports protocol errors through one process-wide handler. This installs handlers that
// keep recoverable errors (a grab refused, a shared segment the server cannot attach) from
// ending the program, and lets a caller find out whether its own requests failed. A lost
// connection cannot be recovered from: it prints one line and ends the process.

#include <X11/Xlib.h>

#include <string_view>

namespace ondessa::platform::x11 {

class X11ErrorTrap {
public:
    // Installs the handlers, whose messages start with `programName`; idempotent.
    static void installHandlers(std::string_view programName);
    // Windows of ours from creation until we destroy them. Another client may destroy one
    // first; requests already on their way to it then fail, and those errors are expected:
    // the program ends as soon as it reads the destruction.
    static void ownWindow(XID window);
    static void disownWindow(XID window);

    // Collects errors from here on, until `finish`.
    explicit X11ErrorTrap(Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server to process what was sent, then returns the first error code seen
    // since construction (Success when none).
    int finish();

private:
    Display* m_display;
    int m_outerCode;
    bool m_finished = false;
};

} // namespace ondessa::platform::x11

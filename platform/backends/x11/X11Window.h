#pragma once
// One window the program draws into, as the backend's parts see it: our own (X11Windows) or
// the one a screen-saver daemon gives us (X11GivenWindow). The lookup finds either kind behind
// a handle or an X window id.

#include "platform/backend/WindowSystem.h"

#include <X11/Xlib.h>

namespace ondessa::platform::x11 {

struct X11Window {
    ::Window xWindow = 0;
    WindowKind kind = WindowKind::Dialog;
    int screen = 0; // index into X11Monitors' screens
    graphics::Rect bounds; // root coordinates of its screen
    bool shown = false;
    bool grabbing = false;
    bool destroyedByOthers = false;
    unsigned long shownSerial = 0; // orders the shown windows, latest highest
    WindowHandle owner = kNoWindow; // a message box's dialog
};

class X11WindowLookup {
public:
    virtual X11Window* findWindow(WindowHandle window) = 0;
    virtual WindowHandle handleOf(::Window xWindow) const = 0;

protected:
    ~X11WindowLookup() = default;
};

} // namespace ondessa::platform::x11

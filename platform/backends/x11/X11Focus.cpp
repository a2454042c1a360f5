#include "platform/backends/x11/X11Backend.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <X11/Xatom.h>

namespace ondessa::platform::x11 {

namespace {

::Window windowProperty(Display* display, ::Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    ::Window result = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data)
            == Success
        && data && type == XA_WINDOW && format == 32 && count == 1)
        result = ::Window(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return result;
}

} // namespace

// A window manager that follows the desktop conventions names its check window on the root,
// and the check window names itself; a stale property from one that has gone does not.
bool X11Backend::windowManagerRunning()
{
    const ::Window check = windowProperty(m_display, m_root, m_atoms.netSupportingWmCheck);
    if (!check)
        return false;
    X11ErrorTrap trap(m_display);
    const ::Window self = windowProperty(m_display, check, m_atoms.netSupportingWmCheck);
    return trap.finish() == Success && self == check;
}

// New dialogs and message boxes take the keyboard focus as they would on Windows. A window
// manager is asked for it as an application asks (some do not focus windows kept off the
// taskbar by themselves); without one, the focus is set directly, since keys would otherwise
// follow the pointer.
void X11Backend::requestFocus(WindowHandle handle)
{
    const WindowState* state = findWindow(handle);
    if (!state || !state->shown || state->kind == WindowKind::FullScreen || state->kind == WindowKind::Cover
        || state->destroyedByOthers)
        return;
    if (windowManagerRunning()) {
        XEvent message {};
        message.xclient.type = ClientMessage;
        message.xclient.window = state->xWindow;
        message.xclient.message_type = m_atoms.netActiveWindow;
        message.xclient.format = 32;
        message.xclient.data.l[0] = 1; // source: an application
        message.xclient.data.l[1] = CurrentTime;
        message.xclient.data.l[2] = 0;
        XSendEvent(m_display, m_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    } else {
        // Refused (BadMatch) if it is no longer viewable by the time the server gets here.
        X11ErrorTrap trap(m_display);
        XSetInputFocus(m_display, state->xWindow, RevertToPointerRoot, CurrentTime);
        trap.finish();
    }
    XFlush(m_display);
}

// The shown dialog or message box shown last: the one a new message box belongs to, and the
// one the focus returns to when a message box goes.
WindowHandle X11Backend::topmostDialog(WindowHandle except) const
{
    WindowHandle found = kNoWindow;
    unsigned long latest = 0;
    for (const auto& [handle, state] : m_windows)
        if (handle != except && state.shown && state.kind != WindowKind::FullScreen && state.kind != WindowKind::Cover
            && !state.destroyedByOthers
            && state.shownSerial >= latest) {
            latest = state.shownSerial;
            found = handle;
        }
    return found;
}

} // namespace ondessa::platform::x11

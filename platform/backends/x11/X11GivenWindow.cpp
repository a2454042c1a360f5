#include "platform/backends/x11/X11GivenWindow.h"

#include "platform/backends/x11/X11ErrorTrap.h"
#include "platform/linux/XScreenSaverSettings.h"

#include <X11/Xatom.h>

#include <cstdio>

namespace ondessa::platform::x11 {

namespace {

std::string hexadecimal(unsigned long value)
{
    char text[24] = {};
    std::snprintf(text, sizeof text, "0x%lx", value);
    return text;
}

// The pixmap named by the window's screenshot property; 0 when there is none.
Pixmap screenshotPixmap(Display* display, ::Window window)
{
    const Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", True);
    if (property == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Pixmap pixmap = 0;
    X11ErrorTrap trap(display);
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &remaining, &data)
            == Success
        && data && type == XA_PIXMAP && format == 32 && count == 1)
        pixmap = Pixmap(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return trap.finish() == Success ? pixmap : 0;
}

} // namespace

std::optional<X11Connection::Drawing> X11GivenWindow::inspect(Display* display, ::Window window, std::string& error)
{
    XWindowAttributes attributes {};
    X11ErrorTrap trap(display);
    const Status found = XGetWindowAttributes(display, window, &attributes);
    if (trap.finish() != Success || !found) {
        error = "there is no window " + hexadecimal(window) + " on display '" + DisplayString(display) + "'";
        return std::nullopt;
    }
    if (attributes.c_class == InputOnly || !attributes.visual
        || (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
        error = "window " + hexadecimal(window) + " cannot be drawn in: it has no true-colour pixels";
        return std::nullopt;
    }
    // Its screen, visual and colours become ours: everything we draw goes into it.
    const int screen = XScreenNumberOfScreen(attributes.screen);
    return X11Connection::Drawing { screen, attributes.root, attributes.visual, attributes.depth,
        attributes.colormap ? attributes.colormap : DefaultColormap(display, screen) };
}

X11GivenWindow::X11GivenWindow(X11Connection& connection, X11Monitors& monitors, X11Capture& capture, ::Window window)
    : m_connection(connection)
    , m_display(connection.display())
    , m_monitors(monitors)
    , m_capture(capture)
{
    m_window.xWindow = window;
    m_window.kind = WindowKind::FullScreen;
    readBounds();
    // Requests on their way to it when the daemon destroys it fail; that is expected.
    X11ErrorTrap::ownWindow(window);
    connection.disownOnClose(window);
    // Its size and its end, never its input: the daemon decides when we end.
    XSelectInput(m_display, window, ExposureMask | StructureNotifyMask);
}

WindowHandle X11GivenWindow::attach(WindowHandle handle)
{
    // Already there, shown and selected for its size and end.
    const ::Window window = m_window.xWindow;
    m_window = {};
    m_window.xWindow = window;
    m_window.kind = WindowKind::FullScreen;
    m_window.bounds = m_bounds;
    m_handle = handle;
    return handle;
}

void X11GivenWindow::detach()
{
    XSync(m_display, False); // errors of requests still on their way to it are expected, not reported
    X11ErrorTrap::disownWindow(m_window.xWindow);
    m_handle = kNoWindow;
}

X11Window* X11GivenWindow::find(WindowHandle handle)
{
    return handle != kNoWindow && handle == m_handle ? &m_window : nullptr;
}

bool X11GivenWindow::followBounds()
{
    readBounds();
    if (m_handle != kNoWindow)
        m_window.bounds = m_bounds;
    return m_monitors.noteConfinedWindowChange();
}

void X11GivenWindow::readBounds()
{
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    X11ErrorTrap trap(m_display);
    if (XGetGeometry(m_display, m_window.xWindow, &root, &x, &y, &width, &height, &border, &depth)
        && XTranslateCoordinates(m_display, m_window.xWindow, root, 0, 0, &x, &y, &child))
        m_bounds = { x, y, int(width), int(height) };
    trap.finish();
}

bool X11GivenWindow::captureScreenshot(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    if (!linuxos::XScreenSaverSettings::readInForce().grabDesktopImages())
        return false;
    const Pixmap pixmap = screenshotPixmap(m_display, m_window.xWindow);
    if (!pixmap)
        return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    X11ErrorTrap trap(m_display);
    const Status known = XGetGeometry(m_display, pixmap, &root, &x, &y, &width, &height, &border, &depth);
    if (trap.finish() != Success || !known || int(depth) != DefaultDepth(m_display, m_connection.screen()))
        return false;
    Visual* rootVisual = DefaultVisual(m_display, m_connection.screen());
    const X11PixelFormat format(rootVisual->red_mask, rootVisual->green_mask, rootVisual->blue_mask);

    // The screenshot is of the whole root: the window's part lies where the window does. One
    // exactly the window's size is of the window alone.
    readBounds();
    const graphics::Size size { int(width), int(height) };
    graphics::Point origin { m_bounds.x, m_bounds.y };
    if (size == graphics::Size { m_bounds.width, m_bounds.height } && size != m_monitors.rootSize())
        origin = { 0, 0 };
    graphics::Point to = at;
    const graphics::Rect from = graphics::clipCopy({ area.x + origin.x, area.y + origin.y, area.width, area.height },
        { 0, 0, size.width, size.height }, to, target.rect());
    if (from.isEmpty())
        return true;
    return m_capture.captureDrawable(pixmap, format, target, from, to);
}

} // namespace ondessa::platform::x11

// Drawing into a window a screen-saver daemon gives us (XScreenSaver's full-screen window, or
// the small preview window of its settings). The window stays the daemon's: we only draw into
// it and follow its size. The daemon holds the input and blanks the cursor, and ends us with a
// signal; before blanking it copies the screen into a pixmap it names on the window, since by
// the time we run the root shows only the daemon's black window.

#include "platform/backends/x11/X11Backend.h"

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

bool X11Backend::adoptGivenWindow(std::string& error)
{
    XWindowAttributes attributes {};
    X11ErrorTrap trap(m_display);
    const Status found = XGetWindowAttributes(m_display, m_givenWindow, &attributes);
    if (trap.finish() != Success || !found) {
        error = "there is no window " + hexadecimal(m_givenWindow) + " on display '" + DisplayString(m_display) + "'";
        return false;
    }
    if (attributes.c_class == InputOnly || !attributes.visual
        || (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
        error = "window " + hexadecimal(m_givenWindow) + " cannot be drawn in: it has no true-colour pixels";
        return false;
    }
    // Its screen, visual and colours become ours: everything we draw goes into it.
    m_screen = XScreenNumberOfScreen(attributes.screen);
    m_root = attributes.root;
    m_visual = attributes.visual;
    m_depth = attributes.depth;
    m_colormap = attributes.colormap ? attributes.colormap : DefaultColormap(m_display, m_screen);
    readGivenWindowBounds();
    // Requests on their way to it when the daemon destroys it fail; that is expected.
    X11ErrorTrap::ownWindow(m_givenWindow);
    // Its size and its end, never its input: the daemon decides when we end.
    XSelectInput(m_display, m_givenWindow, ExposureMask | StructureNotifyMask);
    m_terminationSignals = std::make_unique<linuxos::TerminationSignals>();
    return true;
}

void X11Backend::readGivenWindowBounds()
{
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    X11ErrorTrap trap(m_display);
    if (XGetGeometry(m_display, m_givenWindow, &root, &x, &y, &width, &height, &border, &depth)
        && XTranslateCoordinates(m_display, m_givenWindow, root, 0, 0, &x, &y, &child))
        m_givenBounds = { x, y, int(width), int(height) };
    trap.finish();
}

bool X11Backend::captureScreenshot(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    if (!linuxos::XScreenSaverSettings::readInForce().grabDesktopImages())
        return false;
    const Pixmap pixmap = screenshotPixmap(m_display, m_givenWindow);
    if (!pixmap)
        return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    X11ErrorTrap trap(m_display);
    const Status known = XGetGeometry(m_display, pixmap, &root, &x, &y, &width, &height, &border, &depth);
    if (trap.finish() != Success || !known || int(depth) != DefaultDepth(m_display, m_screen))
        return false;
    Visual* rootVisual = DefaultVisual(m_display, m_screen);
    const X11PixelFormat format(rootVisual->red_mask, rootVisual->green_mask, rootVisual->blue_mask);

    // The screenshot is of the whole root: the window's part lies where the window does. One
    // exactly the window's size is of the window alone.
    readGivenWindowBounds();
    const graphics::Size size { int(width), int(height) };
    graphics::Point origin { m_givenBounds.x, m_givenBounds.y };
    if (size == graphics::Size { m_givenBounds.width, m_givenBounds.height } && size != m_screenSize)
        origin = { 0, 0 };
    graphics::Point to = at;
    const graphics::Rect from = graphics::clipCopy({ area.x + origin.x, area.y + origin.y, area.width, area.height },
        { 0, 0, size.width, size.height }, to, target.rect());
    if (from.isEmpty())
        return true;
    return captureDrawable(pixmap, format, target, from, to);
}

} // namespace ondessa::platform::x11

/*
 * Sets up what the rest of the backend draws with on one display, and closes that display at the
 * end. initialize settles the screen, root, visual, depth and colormap first, because the pixel
 * layout, the format and the font scaling are all derived from them. The two shared graphics
 * contexts are made later, when a window first asks for one. The scaling can be read again at any
 * time, and callers learn whether it changed.
 */
#include "platform/backends/x11/X11Connection.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xresource.h>

#include <bit>
#include <cstdlib>

namespace ondessa::platform::x11 {

X11Connection::X11Connection(Display* display)
    : m_display(display)
{
    *m_serverCopyConnection = display;
}

X11Connection::~X11Connection()
{
    // The graphics contexts and the colormap are freed while the display is still open. Windows
    // are disowned only after XCloseDisplay, which still takes in errors of earlier requests.
    if (m_windowGc)
        XFreeGC(m_display, m_windowGc);
    if (m_serverCopyGc)
        XFreeGC(m_display, m_serverCopyGc);
    if (m_ownsColormap)
        XFreeColormap(m_display, m_colormap);
    *m_serverCopyConnection = nullptr; // the server lets go of every pixmap as we disconnect
    XCloseDisplay(m_display);
    for (const ::Window window : m_disownOnClose)
        X11ErrorTrap::disownWindow(window);
}

bool X11Connection::initialize(const std::optional<Drawing>& given, std::string& error)
{
    m_screen = DefaultScreen(m_display);
    m_root = RootWindow(m_display, m_screen);
    m_clientByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

    // Prefer a 24-bit TrueColor visual: its 32-bit pixels are exactly our surfaces' pixels.
    XVisualInfo info {};
    // A given window's colormap belongs to someone else, so m_ownsColormap stays false and the
    // destructor leaves it alone.
    if (given) {
        m_screen = given->screen;
        m_root = given->root;
        m_visual = given->visual;
        m_depth = given->depth;
        m_colormap = given->colormap;
    } else if (XMatchVisualInfo(m_display, m_screen, 24, TrueColor, &info)) {
        m_visual = info.visual;
        m_depth = 24;
    } else {
        m_visual = DefaultVisual(m_display, m_screen);
        m_depth = DefaultDepth(m_display, m_screen);
        if (m_visual->c_class != TrueColor && m_visual->c_class != DirectColor) {
            error = "the display offers no true-colour visual";
            return false;
        }
    }
    // A window's colormap must be of the window's own visual, so the screen's default one serves
    // only the default visual; another visual gets a colormap of ours.
    if (!given && m_visual == DefaultVisual(m_display, m_screen)) {
        m_colormap = DefaultColormap(m_display, m_screen);
    } else if (!given) {
        m_colormap = XCreateColormap(m_display, m_root, m_visual, AllocNone);
        m_ownsColormap = true;
    }

    // Depth does not tell the size of a pixel in memory: depth 24 may be stored in 32 bits or in
    // 24. Only 32 bits with the expected masks counts as Direct; where no format matches, the zero
    // left here leads to Converted.
    int bitsPerPixel = 0;
    int formatCount = 0;
    if (XPixmapFormatValues* formats = XListPixmapFormats(m_display, &formatCount)) {
        for (int i = 0; i < formatCount; ++i)
            if (formats[i].depth == m_depth)
                bitsPerPixel = formats[i].bits_per_pixel;
        XFree(formats);
    }
    const bool rgbMasks = m_visual->red_mask == 0xFF0000 && m_visual->green_mask == 0xFF00 && m_visual->blue_mask == 0xFF;
    m_layout = (rgbMasks && bitsPerPixel == 32) ? PixelLayout::Direct : PixelLayout::Converted;
    m_format = X11PixelFormat(m_visual->red_mask, m_visual->green_mask, m_visual->blue_mask);

    // Held keys repeat as presses only, the way the program's key handlers expect.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(m_display, True, &detectable);

    internAtoms();
    m_dotsPerInch = readResourceDotsPerInch();
    return true;
}

void X11Connection::internAtoms()
{
    // The order must match the fields of Atoms, which are filled by position: a new name needs its
    // field and its index at the same place. One call interns them all, creating those the server
    // does not know yet.
    const char* names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_MOTIF_WM_HINTS", "_NET_WM_STATE",
        "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MODAL",
        "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG",
        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_ICON", "_NET_WM_PID", "_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK", "WM_STATE" };
    constexpr int count = int(sizeof names / sizeof names[0]);
    Atom atoms[count] = {};
    XInternAtoms(m_display, const_cast<char**>(names), count, False, atoms);
    m_atoms = { atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7], atoms[8], atoms[9],
        atoms[10], atoms[11], atoms[12], atoms[13], atoms[14], atoms[15], atoms[16], atoms[17] };
}

bool X11Connection::readDotsPerInch()
{
    const float dotsPerInch = readResourceDotsPerInch();
    if (dotsPerInch == m_dotsPerInch)
        return false;
    m_dotsPerInch = dotsPerInch;
    return true;
}

float X11Connection::readResourceDotsPerInch() const
{
    // Desktops publish their font scaling as Xft.dpi in the root window's resources. Read from
    // the server each time: Xlib's copy is the one from when we connected.
    constexpr float kDefault = 96.0f;
    Atom propertyType = None;
    int format = 0;
    unsigned long length = 0, remaining = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so up to 4 MB of resources are read. A root without
    // the property also answers Success, with no data, hence the second test.
    if (XGetWindowProperty(m_display, m_root, XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &propertyType, &format, &length,
            &remaining, &data)
            != Success
        || !data) {
        return kDefault;
    }
    const std::string resources(reinterpret_cast<const char*>(data), length);
    XFree(data);
    static const bool initialized = (XrmInitialize(), true);
    (void)initialized;
    XrmDatabase database = XrmGetStringDatabase(resources.c_str());
    if (!database)
        return kDefault;
    float result = kDefault;
    char* type = nullptr;
    XrmValue value {};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        // The value points into the database, so it is copied and parsed before the database is
        // destroyed.
        const std::string text(value.addr, value.size);
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        // Text that does not start with a number, or a value outside 24 to 960, leaves the
        // default: "144" gives 144, while "12" gives 96.
        if (end != text.c_str() && parsed >= 24.0 && parsed <= 960.0)
            result = float(parsed);
    }
    XrmDestroyDatabase(database);
    return result;
}

GC X11Connection::windowGc(::Window window)
{
    if (!m_windowGc)
        m_windowGc = XCreateGC(m_display, window, 0, nullptr);
    return m_windowGc;
}

GC X11Connection::serverCopyGc(::Window window)
{
    if (!m_serverCopyGc) {
        XGCValues values {};
        // With the default setting, copies made with this context would send NoExpose or
        // GraphicsExpose events back into our queue.
        values.graphics_exposures = False;
        m_serverCopyGc = XCreateGC(m_display, window, GCGraphicsExposures, &values);
    }
    return m_serverCopyGc;
}

} // namespace ondessa::platform::x11

#include "platform/backends/x11/X11Backend.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/extensions/Xrandr.h>

#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

namespace ondessa::platform::x11 {

namespace {

std::string displayLabel(const char* displayName)
{
    if (displayName)
        return displayName;
    const char* fromEnvironment = std::getenv("DISPLAY");
    return fromEnvironment ? fromEnvironment : "";
}

// Shared memory only works with a server on this machine, reached through its local socket.
bool isLocalConnection(Display* display)
{
    const std::string name = DisplayString(display);
    return name.starts_with(":") || name.starts_with("unix:") || name.starts_with("/");
}

} // namespace

Result<std::unique_ptr<X11Backend>> X11Backend::open(const char* displayName, const ProgramIdentity& identity,
    unsigned long givenWindow)
{
    X11ErrorTrap::installHandlers(identity.name);
    const std::string& programName = identity.name;
    Display* display = XOpenDisplay(displayName);
    if (!display) {
        const std::string label = displayLabel(displayName);
        if (label.empty())
            return Error { programName + ": no display to open: DISPLAY is not set" };
        return Error { programName + ": cannot open display '" + label + "'" };
    }
    std::unique_ptr<X11Backend> backend(new X11Backend(display, identity, givenWindow));
    std::string error;
    if (!backend->initialize(error))
        return Error { programName + ": " + error };
    return backend;
}

Result<std::unique_ptr<X11WindowSystem>> X11WindowSystem::open(const char* displayName, const ProgramIdentity& identity)
{
    auto opened = X11Backend::open(displayName, identity);
    if (!opened)
        return opened.error();
    return std::unique_ptr<X11WindowSystem>(std::move(opened).value());
}

X11Backend::X11Backend(Display* display, const ProgramIdentity& identity, ::Window givenWindow)
    : m_display(display)
    // One saver per display; drawn into given windows, one per window (a daemon runs one per monitor).
    , m_instanceGuard(display, DefaultRootWindow(display), identity.instanceName, identity.name, givenWindow)
    , m_identity(identity)
    , m_givenWindow(givenWindow)
{
    *m_connection = display;
    m_sharedImages->display = display; // so a band let go is detached from the server at once
}

bool X11Backend::initialize(std::string& error)
{
    m_screen = DefaultScreen(m_display);
    m_root = RootWindow(m_display, m_screen);
    m_clientByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

    // Prefer a 24-bit TrueColor visual: its 32-bit pixels are exactly our surfaces' pixels.
    XVisualInfo info {};
    if (m_givenWindow) {
        if (!adoptGivenWindow(error))
            return false;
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
    if (!m_givenWindow && m_visual == DefaultVisual(m_display, m_screen)) {
        m_colormap = DefaultColormap(m_display, m_screen);
    } else if (!m_givenWindow) {
        m_colormap = XCreateColormap(m_display, m_root, m_visual, AllocNone);
        m_ownsColormap = true;
    }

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

    // Asked for by name first: Xlib warns on stderr when a server lacks an extension it is used on.
    int major = 0, minor = 0;
    int opcode = 0, firstEvent = 0, firstError = 0;
    Bool sharedPixmaps = False;
    if (isLocalConnection(m_display) && XQueryExtension(m_display, "MIT-SHM", &opcode, &firstEvent, &firstError)
        && XShmQueryVersion(m_display, &major, &minor, &sharedPixmaps)
        && ImageByteOrder(m_display) == m_clientByteOrder) {
        m_sharedMemoryAvailable = true; // confirmed by the first attach, which fails on a remote server
        m_shmCompletionType = XShmGetEventBase(m_display) + ShmCompletion;
    }

    // Held keys repeat as presses only, the way the program's key handlers expect.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(m_display, True, &detectable);

    internAtoms();
    m_screenSize = { DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen) };
    m_dotsPerInch = readResourceDotsPerInch();
    XSelectInput(m_display, m_root, StructureNotifyMask | PropertyChangeMask);
    int randrError = 0;
    if (XQueryExtension(m_display, "RANDR", &opcode, &firstEvent, &firstError)
        && XRRQueryExtension(m_display, &m_randrEventBase, &randrError) == False)
        m_randrEventBase = -1;
    openOtherScreens();
    readMonitors();
    return true;
}

void X11Backend::internAtoms()
{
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

X11Backend::~X11Backend()
{
    if (!m_display)
        return;
    std::vector<::Window> windows;
    for (auto& [handle, state] : m_windows) {
        releaseInput(state);
        destroySharedImage(state);
        if (!state.destroyedByOthers && !state.given)
            XDestroyWindow(m_display, state.xWindow);
        windows.push_back(state.xWindow);
    }
    m_windows.clear();
    if (m_gc)
        XFreeGC(m_display, m_gc);
    if (m_serverCopyGc)
        XFreeGC(m_display, m_serverCopyGc);
    if (m_instanceGuard.owner())
        XDestroyWindow(m_display, m_instanceGuard.owner());
    if (m_blankCursor)
        XFreeCursor(m_display, m_blankCursor);
    if (m_ownsColormap)
        XFreeColormap(m_display, m_colormap);
    closeScreens();
    m_captureBand.reset();
    m_sharedImages->display = nullptr; // the server lets go of every segment as we disconnect
    *m_connection = nullptr; // and of every pixmap
    XCloseDisplay(m_display);
    for (const ::Window window : windows) // after the last errors of their requests came in
        X11ErrorTrap::disownWindow(window);
}

ScreenMetrics X11Backend::screenMetrics() const
{
    const graphics::Rect primary = m_monitors.front().bounds;
    return { { primary.width, primary.height }, m_dotsPerInch, m_dotsPerInch };
}

std::optional<Event> X11Backend::noteRootChange(const XEvent& event)
{
    const bool randrNote = m_randrEventBase >= 0
        && (event.type == m_randrEventBase + RRScreenChangeNotify || event.type == m_randrEventBase + RRNotify);
    if (event.type == ConfigureNotify || randrNote) {
        // The root's size as the server has it now: a nested server's RandR may report a
        // size of its own in its notes.
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry(m_display, m_root, &root, &x, &y, &width, &height, &border, &depth))
            m_screenSize = { int(width), int(height) };
        if (!readMonitors())
            return std::nullopt;
        return DisplayChangedEvent {};
    }
    if (event.type == PropertyNotify && event.xproperty.atom == XA_RESOURCE_MANAGER) {
        const float dotsPerInch = readResourceDotsPerInch();
        if (dotsPerInch == m_dotsPerInch)
            return std::nullopt;
        m_dotsPerInch = dotsPerInch;
        return DisplayChangedEvent {};
    }
    return std::nullopt;
}

float X11Backend::readResourceDotsPerInch() const
{
    // Desktops publish their font scaling as Xft.dpi in the root window's resources. Read from
    // the server each time: Xlib's copy is the one from when we connected.
    constexpr float kDefault = 96.0f;
    Atom propertyType = None;
    int format = 0;
    unsigned long length = 0, remaining = 0;
    unsigned char* data = nullptr;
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
        const std::string text(value.addr, value.size);
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        if (end != text.c_str() && parsed >= 24.0 && parsed <= 960.0)
            result = float(parsed);
    }
    XrmDestroyDatabase(database);
    return result;
}

// The coarse clock is read without the time-stamp counter and costs a fraction of the precise
// one; its few milliseconds of resolution are plenty for timers and for pacing socket reads,
// which are asked for thousands of times a second. Both clocks count from the same origin.
TimePoint X11Backend::now() const
{
    timespec coarse {};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
    return TimePoint(std::chrono::seconds(coarse.tv_sec) + std::chrono::nanoseconds(coarse.tv_nsec));
}

std::optional<int> X11Backend::showMessageBox(WindowHandle, std::string_view, std::string_view)
{
    return std::nullopt; // X has no message box: the runtime draws its own
}

} // namespace ondessa::platform::x11

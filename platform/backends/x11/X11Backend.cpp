#include "platform/backends/x11/X11Backend.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <X11/XKBlib.h>
#include <X11/Xresource.h>

#include <bit>
#include <cstdlib>
#include <string>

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

Result<std::unique_ptr<X11Backend>> X11Backend::open(const char* displayName)
{
    X11ErrorTrap::installHandlers();
    Display* display = XOpenDisplay(displayName);
    if (!display) {
        const std::string label = displayLabel(displayName);
        if (label.empty())
            return Error { "vantor1: no display to open: DISPLAY is not set" };
        return Error { "vantor1: cannot open display '" + label + "'" };
    }
    std::unique_ptr<X11Backend> backend(new X11Backend(display));
    std::string error;
    if (!backend->initialize(error))
        return Error { "vantor1: " + error };
    return backend;
}

X11Backend::X11Backend(Display* display)
    : m_display(display)
    , m_instanceLock(linuxos::InstanceLock::Scope { DisplayString(display) }) // one saver per display
{
}

bool X11Backend::initialize(std::string& error)
{
    m_screen = DefaultScreen(m_display);
    m_root = RootWindow(m_display, m_screen);
    m_clientByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

    // Prefer a 24-bit TrueColor visual: its 32-bit pixels are exactly our surfaces' pixels.
    XVisualInfo info {};
    if (XMatchVisualInfo(m_display, m_screen, 24, TrueColor, &info)) {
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
    if (m_visual == DefaultVisual(m_display, m_screen)) {
        m_colormap = DefaultColormap(m_display, m_screen);
    } else {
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

    int major = 0, minor = 0;
    Bool sharedPixmaps = False;
    if (isLocalConnection(m_display) && XShmQueryVersion(m_display, &major, &minor, &sharedPixmaps)
        && ImageByteOrder(m_display) == m_clientByteOrder) {
        m_sharedMemoryAvailable = true; // confirmed by the first attach, which fails on a remote server
        m_shmCompletionType = XShmGetEventBase(m_display) + ShmCompletion;
    }

    // Held keys repeat as presses only, the way the program's key handlers expect.
    Bool detectable = False;
    XkbSetDetectableAutoRepeat(m_display, True, &detectable);

    internAtoms();
    return true;
}

void X11Backend::internAtoms()
{
    const char* names[] = { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "_MOTIF_WM_HINTS", "_NET_WM_STATE",
        "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MODAL",
        "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG",
        "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_ICON", "_NET_WM_PID" };
    constexpr int count = int(sizeof names / sizeof names[0]);
    Atom atoms[count] = {};
    XInternAtoms(m_display, const_cast<char**>(names), count, False, atoms);
    m_atoms = { atoms[0], atoms[1], atoms[2], atoms[3], atoms[4], atoms[5], atoms[6], atoms[7], atoms[8], atoms[9],
        atoms[10], atoms[11], atoms[12], atoms[13], atoms[14] };
}

X11Backend::~X11Backend()
{
    if (!m_display)
        return;
    for (auto& [handle, state] : m_windows) {
        releaseInput(state);
        destroySharedImage(state);
        XDestroyWindow(m_display, state.xWindow);
    }
    m_windows.clear();
    if (m_gc)
        XFreeGC(m_display, m_gc);
    if (m_blankCursor)
        XFreeCursor(m_display, m_blankCursor);
    if (m_ownsColormap)
        XFreeColormap(m_display, m_colormap);
    m_sharedSurfaces->display = nullptr; // the server lets go of every segment as we disconnect
    XCloseDisplay(m_display);
}

ScreenMetrics X11Backend::screenMetrics() const
{
    ScreenMetrics metrics;
    metrics.pixels = { DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen) };
    const float dotsPerInch = readResourceDotsPerInch();
    metrics.dotsPerInchX = dotsPerInch;
    metrics.dotsPerInchY = dotsPerInch;
    return metrics;
}

float X11Backend::readResourceDotsPerInch() const
{
    // Desktops publish their font scaling as Xft.dpi in the root window's resources.
    constexpr float kDefault = 96.0f;
    const char* resources = XResourceManagerString(m_display);
    if (!resources)
        return kDefault;
    static const bool initialized = (XrmInitialize(), true);
    (void)initialized;
    XrmDatabase database = XrmGetStringDatabase(resources);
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

bool X11Backend::claimInstance()
{
    return m_instanceLock.claim();
}

TextRenderer& X11Backend::textRenderer()
{
    return m_text;
}

const RegistryView& X11Backend::registry() const
{
    return m_registry;
}

std::optional<int> X11Backend::showMessageBox(WindowHandle, std::string_view, std::string_view)
{
    return std::nullopt; // X has no message box: the runtime draws its own
}

int X11Backend::openDocument(WindowHandle, std::string_view verb, std::string_view file, std::string_view parameters,
    std::string_view directory, int showCommand)
{
    return m_opener.open(verb, file, parameters, directory, showCommand);
}

} // namespace ondessa::platform::x11

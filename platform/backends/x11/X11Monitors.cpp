/*
 * Keeps the list of monitors and the position of each X screen in one desktop coordinate space,
 * and converts between that space and root coordinates. initialize() opens the screens and takes
 * the first reading; afterwards concerns() picks out the events that matter and noteChange() reads
 * the layout again. Both the monitor list and the conversions rest on the screen table, whose
 * first entry is the connection's own screen, so initialize() has to run before anything that uses
 * that entry.
 */
#include "platform/backends/x11/X11Monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace ondessa::platform::x11 {

namespace {

struct Head {
    graphics::Rect bounds;
    // Only RandR fills this in; Xinerama heads leave it false.
    bool primary = false;
};

// An empty result means RandR has nothing to offer: no extension, a version before 1.5 (which
// introduced monitor objects), or a failed request. The caller then relies on Xinerama or the bare
// root.
std::vector<Head> randrHeads(Display* display, ::Window root, int eventBase)
{
    std::vector<Head> heads;
    int major = 0, minor = 0;
    if (eventBase < 0 || !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 5))
        return heads;
    int count = 0;
    // The configuration as it stands: asking the server to probe the outputs again makes a
    // nested server (Xephyr) shrink its screen to its first head.
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, False, &count);
    if (!monitors)
        return heads;
    for (int i = 0; i < count; ++i)
        heads.push_back({ { monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height }, monitors[i].primary != 0 });
    XRRFreeMonitors(monitors);
    return heads;
}

std::vector<Head> xineramaHeads(Display* display)
{
    std::vector<Head> heads;
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (!XQueryExtension(display, "XINERAMA", &opcode, &firstEvent, &firstError) || !XineramaIsActive(display))
        return heads;
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    if (!screens)
        return heads;
    for (int i = 0; i < count; ++i)
        heads.push_back({ { screens[i].x_org, screens[i].y_org, screens[i].width, screens[i].height }, false });
    XFree(screens);
    return heads;
}

} // namespace

X11Monitors::X11Monitors(X11Connection& connection)
    : m_connection(connection)
{
}

// Starts at 1 because the first entry borrows the connection's colormap. The connection must still
// be open here, as the frees go through its display.
X11Monitors::~X11Monitors()
{
    Display* display = m_connection.display();
    for (std::size_t index = 1; index < m_screens.size(); ++index) {
        ScreenPlace& place = m_screens[index];
        if (place.gc)
            XFreeGC(display, place.gc);
        if (place.ownsColormap)
            XFreeColormap(display, place.colormap);
    }
}

// Call it once, since openScreens() appends to the table. The order matters: openScreens() looks
// at the confinement and the RandR event base, and readMonitors() needs the root size and the
// screen table. The `confinedTo` pointer is kept and read again at each later change, so the
// rectangle must stay alive.
void X11Monitors::initialize(const graphics::Rect* confinedTo)
{
    Display* display = m_connection.display();
    m_confinedTo = confinedTo;
    m_rootSize = { DisplayWidth(display, m_connection.screen()), DisplayHeight(display, m_connection.screen()) };
    XSelectInput(display, m_connection.root(), StructureNotifyMask | PropertyChangeMask);
    int opcode = 0, firstEvent = 0, firstError = 0;
    int randrError = 0;
    // The base stays -1 without the extension, and that value switches off the RandR paths
    // elsewhere.
    if (XQueryExtension(display, "RANDR", &opcode, &firstEvent, &firstError)
        && XRRQueryExtension(display, &m_randrEventBase, &randrError) == False)
        m_randrEventBase = -1;
    openScreens();
    readMonitors();
}

bool X11Monitors::concerns(const XEvent& event) const
{
    return isRoot(event.xany.window)
        || (m_randrEventBase >= 0 && event.type >= m_randrEventBase && event.type <= m_randrEventBase + RRNotify);
}

// A ConfigureNotify is accepted here whatever its window; concerns() is the check that ties an
// event to a root. Other root events, such as property changes, return false without a new
// reading.
bool X11Monitors::noteChange(const XEvent& event)
{
    const bool randrNote = m_randrEventBase >= 0
        && (event.type == m_randrEventBase + RRScreenChangeNotify || event.type == m_randrEventBase + RRNotify);
    if (event.type != ConfigureNotify && !randrNote)
        return false;
    // The root's size as the server has it now: a nested server's RandR may report a size of
    // its own in its notes.
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    // If the request fails, the last known size stays in use.
    if (XGetGeometry(m_connection.display(), m_connection.root(), &root, &x, &y, &width, &height, &border, &depth))
        m_rootSize = { int(width), int(height) };
    return readMonitors();
}

bool X11Monitors::readMonitors()
{
    Display* display = m_connection.display();
    const graphics::Rect root { 0, 0, m_rootSize.width, m_rootSize.height };
    if (m_confinedTo) {
        // The window is the whole desktop the program knows: its screen is the window.
        const graphics::Rect window = *m_confinedTo;
        // The root is placed so that the window's corner becomes desktop (0, 0): with the window
        // at (300, 200) the root lies at (-300, -200). A window that only moves changes this
        // placement but not the monitor list, so the result is false although toRoot() now answers
        // differently.
        m_screens.front().desktop = { -window.x, -window.y, root.width, root.height };
        std::vector<Monitor> monitors { { { 0, 0, window.width, window.height }, 0 } };
        const bool changed = monitors != m_monitors;
        m_monitors = std::move(monitors);
        return changed;
    }
    std::vector<Head> heads = randrHeads(display, m_connection.root(), m_randrEventBase);
    // Xinerama must report strictly more heads to win; on a tie RandR's list stays, because it
    // knows the primary.
    if (std::vector<Head> joined = xineramaHeads(display); joined.size() > heads.size())
        heads = std::move(joined);
    // Only what the root window shows; heads clipped to nothing are left out.
    for (Head& head : heads)
        head.bounds = head.bounds.intersected(root);
    std::erase_if(heads, [](const Head& head) { return head.bounds.isEmpty(); });
    // With no usable head the whole root counts as one primary monitor, so front() below is always
    // valid.
    if (heads.empty())
        heads.push_back({ root, true });
    const auto primary = std::find_if(heads.begin(), heads.end(), [](const Head& head) { return head.primary; });
    // Rotating moves the primary to the front and keeps the others in order: A, B, P, C becomes P,
    // A, B, C. Without a marked primary the first reported head sets the origin.
    if (primary != heads.end())
        std::rotate(heads.begin(), primary, primary + 1);

    // Example: a 1920x1080 head at (0, 0) and a 2560x1440 primary at (1920, 0) give origin (1920,
    // 0). The primary becomes (0, 0), the other head (-1920, 0), and a 4480-wide root starts at
    // -1920, so the next X screen begins at 2560.
    const graphics::Point origin { heads.front().bounds.x, heads.front().bounds.y };
    std::vector<Monitor> monitors;
    for (const Head& head : heads)
        monitors.push_back({ { head.bounds.x - origin.x, head.bounds.y - origin.y, head.bounds.width, head.bounds.height }, 0 });
    m_screens.front().desktop = { -origin.x, -origin.y, root.width, root.height };
    int right = m_screens.front().desktop.right();
    for (std::size_t index = 1; index < m_screens.size(); ++index) {
        ScreenPlace& place = m_screens[index];
        place.desktop = { right, -origin.y, DisplayWidth(display, place.number), DisplayHeight(display, place.number) };
        right = place.desktop.right();
        // The monitor stores the index into m_screens, not the server's screen number; the two
        // differ when a screen was skipped or the default is not number 0.
        monitors.push_back({ place.desktop, int(index) });
    }
    const bool changed = monitors != m_monitors;
    m_monitors = std::move(monitors);
    return changed;
}

void X11Monitors::openScreens()
{
    Display* display = m_connection.display();
    ScreenPlace own;
    own.number = m_connection.screen();
    own.root = m_connection.root();
    own.visual = m_connection.visual();
    own.depth = m_connection.depth();
    own.colormap = m_connection.colormap();
    own.format = m_connection.format();
    m_screens.push_back(own);
    // Covers on the other screens draw in a true-colour visual of their own screen; a screen
    // without one is not covered. A desktop confined to a window is covered by whoever gave
    // it, screen by screen.
    for (int number = 0; number < ScreenCount(display) && !m_confinedTo; ++number) {
        if (number == own.number)
            continue;
        ScreenPlace place;
        place.number = number;
        place.root = RootWindow(display, number);
        XVisualInfo info {};
        // A 24-bit true-colour visual is preferred even where it is not the screen's default; the
        // default is the fallback if it is true-colour at another depth.
        if (XMatchVisualInfo(display, number, 24, TrueColor, &info)) {
            place.visual = info.visual;
            place.depth = 24;
        } else if (DefaultVisual(display, number)->c_class == TrueColor) {
            place.visual = DefaultVisual(display, number);
            place.depth = DefaultDepth(display, number);
        } else {
            continue;
        }
        // A window's colormap must belong to its visual, or the server answers BadMatch. The
        // default colormap fits only the default visual, so any other visual gets one of its own,
        // which the destructor frees.
        if (place.visual == DefaultVisual(display, number)) {
            place.colormap = DefaultColormap(display, number);
        } else {
            place.colormap = XCreateColormap(display, place.root, place.visual, AllocNone);
            place.ownsColormap = true;
        }
        place.format = X11PixelFormat(place.visual->red_mask, place.visual->green_mask, place.visual->blue_mask);
        XSelectInput(display, place.root, StructureNotifyMask);
        m_screens.push_back(place);
    }
    if (m_randrEventBase >= 0)
        XRRSelectInput(display, own.root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

bool X11Monitors::isRoot(::Window window) const
{
    return std::any_of(m_screens.begin(), m_screens.end(), [&](const ScreenPlace& place) { return place.root == window; });
}

// Subtracts the root's desktop position; fromRoot() adds it back. An index outside the table
// throws through at(), unlike screen().
graphics::Rect X11Monitors::toRoot(int screen, graphics::Rect desktop) const
{
    const graphics::Rect place = m_screens.at(std::size_t(screen)).desktop;
    return { desktop.x - place.x, desktop.y - place.y, desktop.width, desktop.height };
}

graphics::Point X11Monitors::fromRoot(::Window root, graphics::Point position) const
{
    for (const ScreenPlace& place : m_screens)
        if (place.root == root)
            return { position.x + place.desktop.x, position.y + place.desktop.y };
    // A root that is not in the table leaves the position unchanged.
    return position;
}

int X11Monitors::screenOf(graphics::Rect desktop) const
{
    int best = 0;
    // Starting below zero lets the first screen win with an area of 0, so a rectangle that touches
    // no screen belongs to the default one. Equal areas go to the earlier screen.
    long long bestArea = -1;
    for (std::size_t index = 0; index < m_screens.size(); ++index) {
        const graphics::Rect common = m_screens[index].desktop.intersected(desktop);
        const long long area = common.isEmpty() ? 0 : (long long)common.width * common.height;
        if (area > bestArea) {
            best = int(index);
            bestArea = area;
        }
    }
    return best;
}

} // namespace ondessa::platform::x11

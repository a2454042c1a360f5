// Monitors and X screens. The default screen's monitors come from RandR 1.5 (which marks the
// primary) or from Xinerama, whichever reports more heads: a nested server such as Xephyr
// joins its heads with Xinerama while its RandR still reports one monitor. Every further X
// screen is one monitor of its own. Desktop pixels start at the primary monitor's top-left;
// further screens lie to the right of the ones before them.

#include "platform/backends/x11/X11Backend.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace ondessa::platform::x11 {

namespace {

struct Head {
    graphics::Rect bounds;
    bool primary = false;
};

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

std::vector<Monitor> X11Backend::monitors() const
{
    return m_monitors;
}

bool X11Backend::readMonitors()
{
    const graphics::Rect root { 0, 0, m_screenSize.width, m_screenSize.height };
    if (m_givenWindow) {
        // The given window is the whole desktop the program knows: its screen is the window.
        m_screens.front().desktop = { -m_givenBounds.x, -m_givenBounds.y, root.width, root.height };
        std::vector<Monitor> monitors { { { 0, 0, m_givenBounds.width, m_givenBounds.height }, 0 } };
        const bool changed = monitors != m_monitors;
        m_monitors = std::move(monitors);
        return changed;
    }
    std::vector<Head> heads = randrHeads(m_display, m_root, m_randrEventBase);
    if (std::vector<Head> joined = xineramaHeads(m_display); joined.size() > heads.size())
        heads = std::move(joined);
    // Only what the root window shows; heads clipped to nothing are left out.
    for (Head& head : heads)
        head.bounds = head.bounds.intersected(root);
    std::erase_if(heads, [](const Head& head) { return head.bounds.isEmpty(); });
    if (heads.empty())
        heads.push_back({ root, true });
    const auto primary = std::find_if(heads.begin(), heads.end(), [](const Head& head) { return head.primary; });
    if (primary != heads.end())
        std::rotate(heads.begin(), primary, primary + 1);

    const graphics::Point origin { heads.front().bounds.x, heads.front().bounds.y };
    std::vector<Monitor> monitors;
    for (const Head& head : heads)
        monitors.push_back({ { head.bounds.x - origin.x, head.bounds.y - origin.y, head.bounds.width, head.bounds.height }, 0 });
    m_screens.front().desktop = { -origin.x, -origin.y, root.width, root.height };
    int right = m_screens.front().desktop.right();
    for (std::size_t index = 1; index < m_screens.size(); ++index) {
        ScreenPlace& place = m_screens[index];
        place.desktop = { right, -origin.y, DisplayWidth(m_display, place.number), DisplayHeight(m_display, place.number) };
        right = place.desktop.right();
        monitors.push_back({ place.desktop, int(index) });
    }
    const bool changed = monitors != m_monitors;
    m_monitors = std::move(monitors);
    return changed;
}

void X11Backend::openOtherScreens()
{
    ScreenPlace own;
    own.number = m_screen;
    own.root = m_root;
    own.visual = m_visual;
    own.depth = m_depth;
    own.colormap = m_colormap;
    own.format = m_format;
    m_screens.push_back(own);
    // Covers on the other screens draw in a true-colour visual of their own screen; a screen
    // without one is not covered. A given window is covered by its daemon, screen by screen.
    for (int number = 0; number < ScreenCount(m_display) && !m_givenWindow; ++number) {
        if (number == m_screen)
            continue;
        ScreenPlace place;
        place.number = number;
        place.root = RootWindow(m_display, number);
        XVisualInfo info {};
        if (XMatchVisualInfo(m_display, number, 24, TrueColor, &info)) {
            place.visual = info.visual;
            place.depth = 24;
        } else if (DefaultVisual(m_display, number)->c_class == TrueColor) {
            place.visual = DefaultVisual(m_display, number);
            place.depth = DefaultDepth(m_display, number);
        } else {
            continue;
        }
        if (place.visual == DefaultVisual(m_display, number)) {
            place.colormap = DefaultColormap(m_display, number);
        } else {
            place.colormap = XCreateColormap(m_display, place.root, place.visual, AllocNone);
            place.ownsColormap = true;
        }
        place.format = X11PixelFormat(place.visual->red_mask, place.visual->green_mask, place.visual->blue_mask);
        XSelectInput(m_display, place.root, StructureNotifyMask);
        m_screens.push_back(place);
    }
    if (m_randrEventBase >= 0)
        XRRSelectInput(m_display, m_root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

void X11Backend::closeScreens()
{
    for (std::size_t index = 1; index < m_screens.size(); ++index) {
        ScreenPlace& place = m_screens[index];
        if (place.gc)
            XFreeGC(m_display, place.gc);
        if (place.ownsColormap)
            XFreeColormap(m_display, place.colormap);
    }
    m_screens.clear();
}

bool X11Backend::isRoot(::Window window) const
{
    return std::any_of(m_screens.begin(), m_screens.end(), [&](const ScreenPlace& place) { return place.root == window; });
}

graphics::Rect X11Backend::toRoot(int screen, graphics::Rect desktop) const
{
    const graphics::Rect place = m_screens.at(std::size_t(screen)).desktop;
    return { desktop.x - place.x, desktop.y - place.y, desktop.width, desktop.height };
}

graphics::Point X11Backend::fromRoot(::Window root, graphics::Point position) const
{
    for (const ScreenPlace& place : m_screens)
        if (place.root == root)
            return { position.x + place.desktop.x, position.y + place.desktop.y };
    return position;
}

int X11Backend::screenOf(graphics::Rect desktop) const
{
    int best = 0;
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

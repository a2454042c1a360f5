#pragma once
// Monitors and X screens, and where desktop pixels lie on them. The default screen's monitors
// come from RandR 1.5 (which marks the primary) or from Xinerama, whichever reports more
// heads: a nested server such as Xephyr joins its heads with Xinerama while its RandR still
// reports one monitor. Every further X screen is one monitor of its own. Desktop pixels start
// at the primary monitor's top-left; further screens lie to the right of the ones before them.
// Confined to a window (one a screen-saver daemon gives us), the window is the whole desktop.

#include "platform/backend/WindowSystem.h"
#include "platform/backends/x11/X11Connection.h"

#include <vector>

namespace ondessa::platform::x11 {

class X11Monitors {
public:
    // One X screen: its root window, where it lies in desktop pixels, and how its windows draw.
    // The default screen comes first and uses the connection's own visual.
    struct ScreenPlace {
        int number = 0; // the server's screen number
        ::Window root = 0;
        graphics::Rect desktop; // the root window in desktop pixels
        Visual* visual = nullptr;
        int depth = 0;
        Colormap colormap = 0;
        bool ownsColormap = false;
        X11PixelFormat format;
        GC gc = nullptr; // made by the first window that draws on another screen
    };

    explicit X11Monitors(X11Connection& connection);
    ~X11Monitors();
    X11Monitors(const X11Monitors&) = delete;
    X11Monitors& operator=(const X11Monitors&) = delete;

    // Follows the root's size and resources from here on and reads the screens and monitors;
    // `confinedTo` (a window's place on the root, kept up to date by its owner) makes one
    // window the whole desktop, on one screen.
    void initialize(const graphics::Rect* confinedTo);

    const std::vector<Monitor>& monitors() const { return m_monitors; }
    // The default screen's root window size.
    graphics::Size rootSize() const { return m_rootSize; }
    // The primary monitor's top-left on the default screen's root (the window's, when confined).
    graphics::Point origin() const { return { -m_screens.front().desktop.x, -m_screens.front().desktop.y }; }
    std::size_t screenCount() const { return m_screens.size(); }
    ScreenPlace& screen(int index) { return m_screens[std::size_t(index)]; }
    const ScreenPlace& screen(int index) const { return m_screens[std::size_t(index)]; }

    // Whether `event` tells of a root window or of RandR.
    bool concerns(const XEvent& event) const;
    // The root's size changed, or RandR's layout: true when the monitors changed.
    bool noteChange(const XEvent& event);
    // The window the desktop is confined to moved or changed size: true when the monitors changed.
    bool noteConfinedWindowChange() { return readMonitors(); }
    // Whether the desktop is confined to a window, around which the root shows nothing of it.
    bool confined() const { return m_confinedTo != nullptr; }

    // Desktop pixels to a screen's root coordinates and back.
    graphics::Rect toRoot(int screen, graphics::Rect desktop) const;
    graphics::Point fromRoot(::Window root, graphics::Point position) const;
    // The screen a desktop area lies on (the one holding most of it).
    int screenOf(graphics::Rect desktop) const;

private:
    // Monitors and screens as the server reports them now; true when they changed.
    bool readMonitors();
    void openScreens();
    bool isRoot(::Window window) const;

    X11Connection& m_connection;
    graphics::Size m_rootSize;
    std::vector<ScreenPlace> m_screens; // the default screen first
    std::vector<Monitor> m_monitors; // the primary first
    int m_randrEventBase = -1;
    const graphics::Rect* m_confinedTo = nullptr;
};

} // namespace ondessa::platform::x11

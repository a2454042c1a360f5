#pragma once
// The connection to the X server and what every part of the backend draws with: the display,
// the default screen's root, the visual our windows use (or, drawing into a window we are
// given, that window's), its colormap, pixel layout and format, the graphics contexts our
// windows share, the interned atoms, and the desktop's font scaling (Xft.dpi), which follows
// the root window's resources. Closing it (the destructor) closes the display: everything else
// the backend holds on the server must be let go of first.

#include "platform/backends/x11/X11PixelFormat.h"
#include "platform/backends/x11/X11ServerCopy.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>
#include <vector>

namespace ondessa::platform::x11 {

class X11Connection {
public:
    enum class PixelLayout {
        Direct, // TrueColor 0x00RRGGBB in 32-bit pixels of our byte order: surfaces go out as they are
        Converted, // anything else: each pixel goes through the visual's masks
    };

    struct Atoms {
        Atom wmProtocols = 0, wmDeleteWindow = 0, motifHints = 0, netWmState = 0, netWmStateSkipTaskbar = 0,
             netWmStateSkipPager = 0, netWmStateAbove = 0, netWmStateModal = 0, netWmName = 0, utf8String = 0,
             netWmWindowType = 0, netWmWindowTypeDialog = 0, netWmWindowTypeNormal = 0, netWmIcon = 0, netWmPid = 0,
             netActiveWindow = 0, netSupportingWmCheck = 0, wmState = 0;
    };

    // How a window we did not make draws: its screen, visual and colours become ours.
    struct Drawing {
        int screen = 0;
        ::Window root = 0;
        Visual* visual = nullptr;
        int depth = 0;
        Colormap colormap = 0;
    };

    explicit X11Connection(Display* display);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // Picks our visual (24-bit TrueColor where there is one), or takes `given`'s, and reads
    // what follows from it; false (with why) where the display offers no true-colour visual.
    bool initialize(const std::optional<Drawing>& given, std::string& error);

    Display* display() const { return m_display; }
    // The connection as copies kept in the server hold it: cleared as we disconnect.
    const X11ServerCopy::Connection& serverCopyConnection() const { return m_serverCopyConnection; }
    int screen() const { return m_screen; }
    ::Window root() const { return m_root; }
    Visual* visual() const { return m_visual; }
    int depth() const { return m_depth; }
    Colormap colormap() const { return m_colormap; }
    PixelLayout layout() const { return m_layout; }
    int clientByteOrder() const { return m_clientByteOrder; }
    const X11PixelFormat& format() const { return m_format; }
    const Atoms& atoms() const { return m_atoms; }

    float dotsPerInch() const { return m_dotsPerInch; }
    // Reads Xft.dpi again (after the root's resources changed); true when it differs.
    bool readDotsPerInch();

    // For every window of ours on this screen: they share root and depth. Made on first use
    // with `window`, any of them.
    GC windowGc(::Window window);
    // Copies and masks from pixmaps, without exposure events.
    GC serverCopyGc(::Window window);

    // Errors of requests still on their way to `window` stay expected until the connection
    // has closed, when the last of them has come in.
    void disownOnClose(::Window window) { m_disownOnClose.push_back(window); }

private:
    void internAtoms();
    float readResourceDotsPerInch() const;

    Display* m_display;
    X11ServerCopy::Connection m_serverCopyConnection = std::make_shared<Display*>(nullptr);
    int m_screen = 0;
    ::Window m_root = 0;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    Colormap m_colormap = 0;
    bool m_ownsColormap = false;
    PixelLayout m_layout = PixelLayout::Converted;
    int m_clientByteOrder = LSBFirst;
    X11PixelFormat m_format; // of our visual
    Atoms m_atoms;
    float m_dotsPerInch = 96;
    GC m_windowGc = nullptr;
    GC m_serverCopyGc = nullptr;
    std::vector<::Window> m_disownOnClose;
};

} // namespace ondessa::platform::x11

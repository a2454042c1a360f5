#pragma once
// The window-system half of a platform: windows, their backing stores, input, time and the
// screen. It puts on the screen what the runtime has drawn into a window's backing store; it
// never draws program content itself.
//
// Every function is pure virtual: a window system that cannot do something says so in its own
// way (a false result), never by silently inheriting a no-op.

#include "platform/backend/Events.h"
#include "platform/backend/InstanceGuard.h"
#include "platform/backend/WindowBackingStore.h"
#include "platform/graphics/Surface.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondessa::platform {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

struct ScreenMetrics {
    graphics::Size pixels;
    float dotsPerInchX = 96;
    float dotsPerInchY = 96;
    // Where the primary monitor's top-left lies in the system's own coordinates, which stay put
    // while monitors come and go (the root window's on X11): when another monitor becomes
    // primary, desktop pixels move by as much as this does.
    graphics::Point origin;

    bool operator==(const ScreenMetrics&) const = default;
};

// One monitor of the desktop. Desktop pixels have their origin at the primary monitor's
// top-left; further X screens (each a desktop of its own) are laid out to the right of the ones
// before them, so every monitor has a place of its own and a move from one screen's right edge
// to the next one's left edge is a short move.
struct Monitor {
    graphics::Rect bounds; // desktop pixels
    int screen = 0; // the display server's screen that shows it (X11); 0 elsewhere

    bool operator==(const Monitor&) const = default;
};

enum class WindowKind {
    FullScreen, // borderless, above everything, input grabbed while shown
    Dialog, // borderless, at its stored place, no taskbar entry
    MessageDialog, // the message box: titled, fixed size, modal to the program
    Cover, // borderless over one monitor, above everything, no cursor; takes no input of its own
};

struct WindowDescription {
    WindowKind kind = WindowKind::Dialog;
    graphics::Rect bounds; // client area in desktop pixels
    std::string title; // UTF-8
    bool showInTaskbar = false;
    const graphics::Surface* icon = nullptr; // optional; copied by the window system
    int screen = 0; // the Monitor::screen it shows on
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Screen: the primary monitor's size and resolution
    virtual ScreenMetrics screenMetrics() const = 0;
    // Every monitor, the primary first; never empty.
    virtual std::vector<Monitor> monitors() const = 0;
    // Copies `area` of the desktop (desktop pixels, within one X screen) as it is now into
    // `target` with its top-left at `at`, clipped to both; false (and `target` untouched) where
    // the screen cannot be read. A window's backing store captures into itself faster
    // (WindowBackingStore::captureScreen).
    virtual bool captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at) = 0;

    // Windows
    virtual WindowHandle createWindow(const WindowDescription& description) = 0;
    virtual void destroyWindow(WindowHandle window) = 0;
    virtual void setWindowBounds(WindowHandle window, graphics::Rect bounds) = 0;
    virtual void showWindow(WindowHandle window) = 0;
    virtual void hideWindow(WindowHandle window) = 0;
    // The pixels `window` shows, `size` large and filled with `fill`, in memory the window system
    // can put on the screen without copying it first. Destroy it before or with the window; a
    // window that changes size needs a new one.
    virtual std::unique_ptr<WindowBackingStore> createBackingStore(WindowHandle window, graphics::Size size, graphics::Pixel fill) = 0;
    // Keeps a copy of `pixels` outside this process (in the display server) and returns how to
    // read it back; nothing where the window system has nowhere to keep one, and the caller keeps
    // its own. Reading back after the connection is gone gives an empty surface.
    virtual std::function<graphics::Surface()> keepCopy(const graphics::Surface& pixels) = 0;
    // The system's own message box with one OK button, modal to `owner` (kNoWindow: to the
    // program); returns once the user has closed it, with its answer. Nothing where the system
    // has no message box of its own: the runtime then draws one.
    virtual std::optional<int> showMessageBox(WindowHandle owner, std::string_view prompt, std::string_view title) = 0;

    // Events and time
    virtual std::optional<Event> pollEvent() = 0;
    // Blocks until an event is pending or `deadline` has passed.
    virtual void waitForEvents(TimePoint deadline) = 0;
    // The display's refresh period where the program's full-screen window shows (the primary
    // monitor's before there is one), as of the last display change; zero where unknown.
    virtual std::chrono::nanoseconds refreshPeriod() const = 0;
    // Blocks until the refresh due at `due` and returns when it came: a timed wait sleeps until
    // `due` (at once when it has passed), a display that reports its refreshes returns the
    // first at or after half a refresh before `due`. Events arriving meanwhile stay pending.
    virtual TimePoint waitForRefresh(TimePoint due) = 0;
    virtual TimePoint now() const = 0;

    // The pointer's shape: shown, or nothing at all over the program's windows.
    virtual void setCursorVisible(bool visible) = 0;

    // The full-screen window is one another program gives us (a screen-saver daemon's window
    // or its preview): that program holds the input and decides when we end, and nothing of
    // ours can show above its window.
    virtual bool fullScreenWindowGiven() const = 0;

    // The program's place among its running instances on this display.
    virtual InstanceGuard& instanceGuard() = 0;
};

} // namespace ondessa::platform

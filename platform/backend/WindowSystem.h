#pragma once
// The window-system half of a platform: windows, the surfaces they show, input, time and the
// screen. It presents rectangles of surfaces that the runtime has drawn; it never draws program
// content itself.
//
// Every function is pure virtual: a window system that cannot do something says so in its own
// way (a false result), never by silently inheriting a no-op.

#include "platform/backend/Events.h"
#include "platform/graphics/Surface.h"

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ondessa::platform {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

struct ScreenMetrics {
    graphics::Size pixels;
    float dotsPerInchX = 96;
    float dotsPerInchY = 96;
};

enum class WindowKind {
    FullScreen, // borderless, above everything, input grabbed while shown
    Dialog, // borderless, at its stored place, no taskbar entry
    MessageDialog, // the message box: titled, fixed size, modal to the program
};

struct WindowDescription {
    WindowKind kind = WindowKind::Dialog;
    graphics::Rect bounds; // client area in screen pixels
    std::string title; // UTF-8
    bool showInTaskbar = false;
    const graphics::Surface* icon = nullptr; // optional; copied by the window system
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // Screen
    virtual ScreenMetrics screenMetrics() const = 0;
    // Copies `area` of the screen (screen pixels) as it is now into `target` with its top-left
    // at `at`, clipped to both; false (and `target` untouched) where the screen cannot be read.
    virtual bool captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at) = 0;

    // Windows
    virtual WindowHandle createWindow(const WindowDescription& description) = 0;
    virtual void destroyWindow(WindowHandle window) = 0;
    virtual void setWindowBounds(WindowHandle window, graphics::Rect bounds) = 0;
    virtual void showWindow(WindowHandle window) = 0;
    virtual void hideWindow(WindowHandle window) = 0;
    // A surface for a window's content or persistent image that present() can put on the screen
    // without copying it first (memory shared with the display server, where there is one).
    virtual graphics::Surface allocateSurface(graphics::Size size, graphics::Pixel fill) = 0;
    // Puts the `dirty` rectangles of `surface` (the window's whole content) on the screen.
    virtual void present(WindowHandle window, const graphics::Surface& surface, std::span<const graphics::Rect> dirty) = 0;
    // The system's own message box with one OK button, modal to `owner` (kNoWindow: to the
    // program); returns once the user has closed it, with its answer. Nothing where the system
    // has no message box of its own: the runtime then draws one.
    virtual std::optional<int> showMessageBox(WindowHandle owner, std::string_view prompt, std::string_view title) = 0;

    // Events and time
    virtual std::optional<Event> pollEvent() = 0;
    // Blocks until an event is pending or `deadline` has passed.
    virtual void waitForEvents(TimePoint deadline) = 0;
    // Blocks until the display's next refresh; events arriving meanwhile stay pending.
    virtual void waitForNextFrame() = 0;
    virtual TimePoint now() const = 0;

    // The pointer's shape: shown, or nothing at all over the program's windows.
    virtual void setCursorVisible(bool visible) = 0;
};

} // namespace ondessa::platform

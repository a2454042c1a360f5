#pragma once
// Input and window events as every backend reports them: pixel positions within the window,
// buttons, keys and modifiers already in the forms runtime's own codes.

#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <variant>

namespace ondessa::platform {

using WindowHandle = std::uint32_t;
constexpr WindowHandle kNoWindow = 0;

// Button and modifier bits as the program's mouse and key handlers receive them.
enum MouseButtonBits : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
enum ShiftBits : int { kShiftMask = 1, kCtrlMask = 2, kAltMask = 4 };

// Key codes of the keys the runtime itself acts on; letters and digits use their upper-case
// ASCII code, as the program's key handlers expect.
enum KeyCodes : int {
    kKeyBack = 8,
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyShift = 16,
    kKeyControl = 17,
    kKeyMenu = 18,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
};

struct MouseMoveEvent {
    WindowHandle window = kNoWindow;
    graphics::Point position;
    int buttons = 0; // MouseButtonBits held
    int shift = 0; // ShiftBits
};

struct MouseButtonEvent {
    WindowHandle window = kNoWindow;
    graphics::Point position;
    int button = kLeftButton; // one MouseButtonBits value
    bool pressed = true; // false for a release
    int shift = 0;
};

struct KeyEvent {
    WindowHandle window = kNoWindow;
    int keyCode = 0;
    bool pressed = true; // false for a release
    int shift = 0;
};

// Part of a window's content was lost and must be presented again.
struct ExposeEvent {
    WindowHandle window = kNoWindow;
    graphics::Rect area;
};

// The user asked the window manager to close a window (its close button, Alt+F4).
struct CloseRequestEvent {
    WindowHandle window = kNoWindow;
};

// The connection to the display is gone; the program must end.
struct DisplayLostEvent { };

// Another program destroyed one of our windows, or took the full-screen window's input away
// for good (on Windows: the foreground); the program ends rather than run on unseen or deaf.
struct WindowDestroyedEvent {
    WindowHandle window = kNoWindow;
};

// The screen's size or resolution changed while the program runs (a monitor added, removed or
// reconfigured, a new font DPI); screenMetrics() and monitors() already report the new values.
struct DisplayChangedEvent { };

// The system asked the program to end (a screen-saver daemon's SIGTERM): it ends at once, its
// windows closed as at any end.
struct TerminationRequestedEvent { };

using Event = std::variant<MouseMoveEvent, MouseButtonEvent, KeyEvent, ExposeEvent, CloseRequestEvent, DisplayLostEvent,
    WindowDestroyedEvent, DisplayChangedEvent, TerminationRequestedEvent>;

} // namespace ondessa::platform

#pragma once
// Drives and inspects an X display from outside the program under test, as a user would:
// synthetic pointer and key input through the XTEST extension, windows found by name,
// pixels and screenshots read from the root window, grabs and the cursor observed.
// Used by the xtest_driver command-line tool and directly by the backend's tests.

#include "platform/core/Result.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay;

namespace ondessa::e2e {

struct WindowInfo {
    unsigned long id = 0;
    std::string name; // WM_NAME, raw bytes
    int x = 0; // top-left of the window's inside, root coordinates
    int y = 0;
    int width = 0;
    int height = 0;
    bool overrideRedirect = false;
};

class XTestDriver {
public:
    // Connects to `displayName`, or to $DISPLAY when empty.
    static Result<XTestDriver> connect(const std::string& displayName);
    XTestDriver(XTestDriver&& other) noexcept;
    XTestDriver& operator=(XTestDriver&&) = delete;
    XTestDriver(const XTestDriver&) = delete;
    XTestDriver& operator=(const XTestDriver&) = delete;
    ~XTestDriver();

    void moveTo(int x, int y);
    void moveBy(int dx, int dy);
    // Puts the pointer at x, y of X screen `screen`'s root (XWarpPointer): unlike XTest motion,
    // it crosses the heads of a nested server and goes to other screens.
    void warpTo(int x, int y, int screen = 0);
    // Buttons as X numbers them: 1 left, 2 middle, 3 right.
    void button(int number, bool pressed);
    void click(int number);
    // `combination` is keysym names joined by '+', e.g. "Escape", "a", "shift+Tab", "ctrl+alt+F1";
    // all go down in order and come up in reverse.
    Result<bool> key(std::string_view combination);
    Result<bool> keyDown(std::string_view name);
    Result<bool> keyUp(std::string_view name);

    // Viewable windows, at any depth below the root (so reparenting window managers do not hide them).
    std::vector<WindowInfo> windows();
    Result<WindowInfo> waitForWindow(std::string_view name, std::chrono::milliseconds timeout);
    // An override-redirect window covering the whole screen.
    Result<WindowInfo> waitForFullScreen(std::chrono::milliseconds timeout);
    // Waits until no viewable window named `name` (or, for an empty name, no full-screen
    // override-redirect window) is left.
    bool waitForWindowGone(std::string_view name, std::chrono::milliseconds timeout);

    int screenWidth() const;
    int screenHeight() const;
    // The root window's pixel as 0xRRGGBB; an error outside the screen.
    Result<std::uint32_t> pixel(int x, int y);
    Result<bool> saveScreenshot(const std::string& pngPath);

    // Another client holds an active grab (we cannot take it ourselves).
    bool keyboardGrabbed();
    bool pointerGrabbed();
    // The cursor on screen now has no visible pixel (XFIXES).
    Result<bool> cursorHidden();

    // Replaces the root window's resources (what xrdb would load); empty removes them.
    void setResources(std::string_view resources);

private:
    explicit XTestDriver(_XDisplay* display);
    void sync();

    _XDisplay* m_display = nullptr;
};

} // namespace ondessa::e2e

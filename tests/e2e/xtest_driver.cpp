// xtest_driver: drives and inspects an X display for end-to-end tests and shell scripts.
// One command per run; exit status 0 on success, 1 when the command failed (a timeout, a bad
// key name), 2 for a usage error. Run without arguments for the list of commands.

#include "tests/e2e/XTestDriver.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using ondessa::e2e::WindowInfo;
using ondessa::e2e::XTestDriver;

namespace {

// Printed by usage() on stderr. Nothing is generated from this table: the commands main() accepts
// are its own string comparisons, so a command added or renamed there has to be changed here by
// hand.
const char kUsage[] = R"(usage: xtest_driver [--display :N] COMMAND [ARGUMENTS]
  move X Y                  put the pointer at X,Y (root coordinates)
  move-by DX DY             move the pointer by DX,DY
  click [BUTTON]            press and release a button (1 left, 2 middle, 3 right; default 1)
  button-down BUTTON        press a button and keep it down
  button-up BUTTON          release a button
  key KEYS                  press and release keys: keysym names joined by '+',
                            e.g. Escape, a, Return, space, F1, shift+Tab, ctrl+alt+Delete
  key-down NAME / key-up NAME
  wait-window NAME [MS]     wait (default 5000 ms) for a viewable window whose WM_NAME is NAME;
                            prints "ID X Y WIDTH HEIGHT"
  wait-fullscreen [MS]      wait for an override-redirect window covering the screen; prints as above
  wait-gone NAME [MS]       wait until no viewable window is named NAME
  wait-fullscreen-gone [MS] wait until no full-screen override-redirect window is left
  windows                   list viewable windows: "ID X Y WIDTH HEIGHT override|managed NAME"
  pixel X Y                 print the screen's pixel at X,Y as RRGGBB
  screenshot FILE.png       save the whole screen as a PNG
  keyboard-grabbed          print "yes" when another client grabs the keyboard, else "no"
  pointer-grabbed           the same for the pointer
  cursor-hidden             print "yes" when the cursor on screen has no visible pixel
  set-resources TEXT        replace the root window's resources (like xrdb), e.g. "Xft.dpi: 120"
  screen-size               print "WIDTH HEIGHT"
)";

// Takes the text only when all of it is one decimal number: "-5" passes, while "12px", "+5", the
// empty string and a number too large for an int do not. For "12px" the value has already become
// 12 when false is returned, so callers must go by the result, not the value.
bool parseInt(const char* text, int& value)
{
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end;
}

// Scripts split this line on spaces, so the order and the 0x prefix are part of the interface; the
// "windows" command starts its lines with the same five fields.
void printWindow(const WindowInfo& info)
{
    std::printf("0x%lx %d %d %d %d\n", info.id, info.x, info.y, info.width, info.height);
}

// Returns the status instead of exiting, so main() can end with `return usage()` and still destroy
// its driver.
int usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// The message goes to stderr, which keeps stdout empty for a script that captures a command's
// answer.
int failure(const std::string& message)
{
    std::fprintf(stderr, "xtest_driver: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> arguments(argv + 1, argv + argc);
    std::string display;
    // Recognised only as the first argument and only with a value after it. Erasing both puts the
    // command at index 0 whether or not a display was named.
    if (arguments.size() >= 2 && std::strcmp(arguments[0], "--display") == 0) {
        display = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.empty())
        return usage();
    const std::string command = arguments[0];
    // Arguments after the command, which makes arguments[count] the last valid element.
    const std::size_t count = arguments.size() - 1;
    // A missing argument gives the fallback and leaves `ok` alone; a malformed one clears it. As
    // `ok` is never set back to true, several reads can share one flag and be checked once.
    // "wait-window Foo" waits 5000 ms, "wait-window Foo 2s" is a usage error.
    const auto integer = [&](std::size_t index, int fallback, bool& ok) {
        int value = fallback;
        if (index <= count && !parseInt(arguments[index], value))
            ok = false;
        return value;
    };
    // The two coordinates of "move", "move-by" and "pixel"; nothing when they are not two numbers.
    const auto point = [&]() -> std::optional<std::pair<int, int>> {
        bool ok = true;
        const int x = integer(1, 0, ok);
        const int y = integer(2, 0, ok);
        // The count is checked as well because "move 5" reads y as the fallback 0 with `ok` still
        // true.
        if (count != 2 || !ok)
            return std::nullopt;
        return std::pair { x, y };
    };

    // Connecting comes before the command is looked at, so a display that cannot be reached ends
    // with status 1 even when the command is unknown.
    auto connected = XTestDriver::connect(display);
    if (!connected)
        return failure(connected.error().message);
    // Refers into `connected`, which must stay alive for the rest of main().
    XTestDriver& driver = connected.value();
    bool ok = true;

    if (command == "move" || command == "move-by") {
        const auto at = point();
        if (!at)
            return usage();
        const auto [x, y] = *at;
        command == "move" ? driver.moveTo(x, y) : driver.moveBy(x, y);
        return 0;
    }
    if (command == "click" || command == "button-down" || command == "button-up") {
        // Only "click" may leave out the button, which then is 1.
        if (count > 1 || (count == 0 && command != "click"))
            return usage();
        const int button = integer(1, 1, ok);
        if (!ok || button < 1 || button > 9)
            return usage();
        if (command == "click")
            driver.click(button);
        else
            driver.button(button, command == "button-down");
        return 0;
    }
    if (command == "key" || command == "key-down" || command == "key-up") {
        if (count != 1)
            return usage();
        // A bad key name is found by the driver, not here, so it gives status 1 rather than the
        // usage error's 2.
        const auto result = command == "key" ? driver.key(arguments[1])
            : command == "key-down"          ? driver.keyDown(arguments[1])
                                             : driver.keyUp(arguments[1]);
        return result ? 0 : failure(result.error().message);
    }
    if (command == "wait-window" || command == "wait-gone") {
        if (count < 1 || count > 2)
            return usage();
        const std::chrono::milliseconds timeout(integer(2, 5000, ok));
        if (!ok)
            return usage();
        if (command == "wait-gone")
            return driver.waitForWindowGone(arguments[1], timeout) ? 0 : failure("the window is still there");
        const auto found = driver.waitForWindow(arguments[1], timeout);
        if (!found)
            return failure(found.error().message);
        printWindow(found.value());
        return 0;
    }
    if (command == "wait-fullscreen" || command == "wait-fullscreen-gone") {
        if (count > 1)
            return usage();
        const std::chrono::milliseconds timeout(integer(1, 5000, ok));
        if (!ok)
            return usage();
        // The empty name stands for the full-screen window here, so `wait-gone ""` makes the same
        // call.
        if (command == "wait-fullscreen-gone")
            return driver.waitForWindowGone("", timeout) ? 0 : failure("the full-screen window is still there");
        const auto found = driver.waitForFullScreen(timeout);
        if (!found)
            return failure(found.error().message);
        printWindow(found.value());
        return 0;
    }
    if (command == "windows") {
        // The name comes last because it may contain spaces: a reader takes six fields and the
        // rest of the line.
        for (const WindowInfo& info : driver.windows())
            std::printf("0x%lx %d %d %d %d %s %s\n", info.id, info.x, info.y, info.width, info.height,
                info.overrideRedirect ? "override" : "managed", info.name.c_str());
        return 0;
    }
    if (command == "pixel") {
        const auto at = point();
        if (!at)
            return usage();
        const auto [x, y] = *at;
        const auto value = driver.pixel(x, y);
        if (!value)
            return failure(value.error().message);
        // Padded to six digits, so pure green prints as 00FF00 and black as 000000.
        std::printf("%06X\n", unsigned(value.value()));
        return 0;
    }
    if (command == "screenshot") {
        if (count != 1)
            return usage();
        const auto saved = driver.saveScreenshot(arguments[1]);
        return saved ? 0 : failure(saved.error().message);
    }
    if (command == "keyboard-grabbed" || command == "pointer-grabbed") {
        // Both answers exit with 0; a script has to read the word, not the status.
        const bool grabbed = command == "keyboard-grabbed" ? driver.keyboardGrabbed() : driver.pointerGrabbed();
        std::puts(grabbed ? "yes" : "no");
        return 0;
    }
    if (command == "cursor-hidden") {
        const auto hidden = driver.cursorHidden();
        if (!hidden)
            return failure(hidden.error().message);
        std::puts(hidden.value() ? "yes" : "no");
        return 0;
    }
    if (command == "set-resources") {
        if (count != 1)
            return usage();
        driver.setResources(arguments[1]);
        return 0;
    }
    if (command == "screen-size") {
        std::printf("%d %d\n", driver.screenWidth(), driver.screenHeight());
        return 0;
    }
    // Each block above returns, so only an unknown command gets here.
    return usage();
}

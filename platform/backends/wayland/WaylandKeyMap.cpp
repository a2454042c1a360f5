#include "platform/backends/wayland/WaylandKeyMap.h"

#include "platform/backend/Events.h"

#include <linux/input-event-codes.h>

#include <string_view>

namespace ondessa::platform::wayland {

namespace {

// Letters by their place on the keyboard, row by row (a US layout).
struct LetterRow {
    unsigned first;
    std::string_view letters;
};
constexpr LetterRow kLetterRows[] = { { KEY_Q, "QWERTYUIOP" }, { KEY_A, "ASDFGHJKL" }, { KEY_Z, "ZXCVBNM" } };

} // namespace

int keyCodeFromEvdev(unsigned code)
{
    for (const LetterRow& row : kLetterRows)
        if (code >= row.first && code < row.first + row.letters.size())
            return row.letters[code - row.first];
    if (code >= KEY_1 && code <= KEY_9)
        return int(code - KEY_1) + '1';
    if (code >= KEY_F1 && code <= KEY_F10)
        return int(code - KEY_F1) + 112;

    switch (code) {
    case KEY_0: return '0';
    case KEY_F11: return 122;
    case KEY_F12: return 123;
    case KEY_BACKSPACE: return kKeyBack;
    case KEY_TAB: return kKeyTab;
    case KEY_ENTER:
    case KEY_KPENTER: return kKeyReturn;
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT: return kKeyShift;
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL: return kKeyControl;
    case KEY_LEFTALT:
    case KEY_RIGHTALT: return kKeyMenu;
    case KEY_ESC: return kKeyEscape;
    case KEY_SPACE: return kKeySpace;
    case KEY_LEFT: return kKeyLeft;
    case KEY_UP: return kKeyUp;
    case KEY_RIGHT: return kKeyRight;
    case KEY_DOWN: return kKeyDown;
    case KEY_DELETE: return 46;
    default: return 0;
    }
}

int shiftBitOfEvdev(unsigned code)
{
    switch (keyCodeFromEvdev(code)) {
    case kKeyShift: return kShiftMask;
    case kKeyControl: return kCtrlMask;
    case kKeyMenu: return kAltMask;
    default: return 0;
    }
}

} // namespace ondessa::platform::wayland

#include "platform/backends/wayland/WaylandKeyMap.h"

#include "platform/backend/Events.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace {

using namespace ondessa::platform;
using wayland::keyCodeFromEvdev;
using wayland::shiftBitOfEvdev;

// Each row's ends and the keys just past them: a row one key too long or short shows here.
TEST(WaylandKeyMapTest, KeysByTheirPlaceBecomeTheRuntimesCodes)
{
    const struct {
        unsigned evdev;
        int expected;
    } cases[] = {
        { KEY_ENTER, kKeyReturn }, { KEY_KPENTER, kKeyReturn }, { KEY_SPACE, kKeySpace }, { KEY_ESC, kKeyEscape },
        { KEY_TAB, kKeyTab }, { KEY_BACKSPACE, kKeyBack }, { KEY_LEFT, kKeyLeft }, { KEY_UP, kKeyUp },
        { KEY_RIGHT, kKeyRight }, { KEY_DOWN, kKeyDown }, { KEY_LEFTSHIFT, kKeyShift }, { KEY_RIGHTCTRL, kKeyControl },
        { KEY_LEFTALT, kKeyMenu }, { KEY_Q, 'Q' }, { KEY_P, 'P' }, { KEY_A, 'A' }, { KEY_L, 'L' }, { KEY_Z, 'Z' },
        { KEY_M, 'M' }, { KEY_1, '1' }, { KEY_9, '9' }, { KEY_0, '0' }, { KEY_F1, 112 }, { KEY_F10, 121 },
        { KEY_F11, 122 }, { KEY_F12, 123 }, { KEY_LEFTBRACE, 0 }, { KEY_SEMICOLON, 0 }, { KEY_COMMA, 0 },
        { KEY_MINUS, 0 }, { KEY_MUTE, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyCodeFromEvdev(c.evdev), c.expected) << "evdev " << c.evdev;
}

TEST(WaylandKeyMapTest, ModifierKeysGiveTheirShiftBit)
{
    EXPECT_EQ(shiftBitOfEvdev(KEY_LEFTSHIFT), kShiftMask);
    EXPECT_EQ(shiftBitOfEvdev(KEY_RIGHTSHIFT), kShiftMask);
    EXPECT_EQ(shiftBitOfEvdev(KEY_LEFTCTRL), kCtrlMask);
    EXPECT_EQ(shiftBitOfEvdev(KEY_RIGHTALT), kAltMask);
    EXPECT_EQ(shiftBitOfEvdev(KEY_A), 0);
    EXPECT_EQ(shiftBitOfEvdev(KEY_ENTER), 0);
}

} // namespace

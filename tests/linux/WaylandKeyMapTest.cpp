/*
 * Checks how evdev key numbers become the runtime's key codes and modifier bits. A fresh map goes
 * by the key's place on a US keyboard. After load(), keys the keymap names follow their symbol,
 * and the rest keep their place. The static symbol lookup is tested by itself, with 0 as the
 * answer for whatever has no code.
 */
#include "platform/backends/wayland/WaylandKeyMap.h"

#include "platform/backend/Events.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

namespace {

using namespace ondessa::platform;
using wayland::WaylandKeyMap;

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
    // Function keys need care at F11: evdev numbers F10 as 68 and F11 as 87, while the expected
    // codes run on from 121 to 122.
    for (const auto& c : cases)
        EXPECT_EQ(WaylandKeyMap().keyCode(c.evdev), c.expected) << "evdev " << c.evdev;
}

TEST(WaylandKeyMapTest, ModifierKeysGiveTheirShiftBit)
{
    const WaylandKeyMap byPlace;
    EXPECT_EQ(byPlace.shiftBit(KEY_LEFTSHIFT), kShiftMask);
    EXPECT_EQ(byPlace.shiftBit(KEY_RIGHTSHIFT), kShiftMask);
    EXPECT_EQ(byPlace.shiftBit(KEY_LEFTCTRL), kCtrlMask);
    EXPECT_EQ(byPlace.shiftBit(KEY_RIGHTALT), kAltMask);
    // Ordinary keys give 0, so or-ing their bit into a modifier state changes nothing.
    EXPECT_EQ(byPlace.shiftBit(KEY_A), 0);
    EXPECT_EQ(byPlace.shiftBit(KEY_ENTER), 0);
}

// The two shapes keymaps come in: a virtual keyboard's own (its keys numbered from 9 in the
// order it uses them) and a layout compiled by xkbcomp (typed keys, groups, aliases).
constexpr const char* kKeymap = R"keymap(xkb_keymap {
xkb_keycodes "(unnamed)" {
    minimum = 8;
    maximum = 255;
    <K1> = 9;
    <K2> = 10;
    <AD01> = 24;
    <AE01> = 10;
    <LFSH> = 11;
    alias <AC12> = <AD01>;
    indicator 1 = "Caps Lock";
};
xkb_types "(unnamed)" { include "complete" };
xkb_symbols "(unnamed)" {
    key <K1> {[ Return ]};
    key <AD01> { type= "ALPHABETIC", symbols[Group1]= [ a, A ] };
    key <LFSH> { [ Shift_L ] };
    key <K2> { [ eacute, Eacute ] };
};
};
)keymap";

TEST(WaylandKeyMapTest, KeysTheKeymapNamesFollowItsSymbolsAndOthersTheirPlace)
{
    // XKB keycodes are evdev numbers plus 8, so the keymap's 9, 10, 11 and 24 are asked for here
    // as 1, 2, 3 and 16, the last being KEY_Q.
    WaylandKeyMap keyMap;
    keyMap.load(kKeymap);
    EXPECT_EQ(keyMap.keyCode(1), kKeyReturn) << "where a US layout has Escape";
    EXPECT_EQ(keyMap.keyCode(KEY_Q), 'A') << "a French layout's A";
    EXPECT_EQ(keyMap.keyCode(3), kKeyShift);
    EXPECT_EQ(keyMap.shiftBit(3), kShiftMask);
    // By its place key 2 would be '1'; a key the keymap names does not fall back to its place when
    // its symbol has no code.
    EXPECT_EQ(keyMap.keyCode(2), 0) << "a symbol without a code of ours";
    EXPECT_EQ(keyMap.keyCode(KEY_SPACE), kKeySpace) << "not named: by its place";

    // Text that cannot be read still clears the earlier symbols, so key 1 goes back from Return to
    // Escape.
    keyMap.load("not a keymap");
    EXPECT_EQ(keyMap.keyCode(1), kKeyEscape) << "a new keymap replaces the old";
}

TEST(WaylandKeyMapTest, SymbolNames)
{
    EXPECT_EQ(WaylandKeyMap::keyCodeOfSymbol("z"), 'Z');
    EXPECT_EQ(WaylandKeyMap::keyCodeOfSymbol("Z"), 'Z');
    EXPECT_EQ(WaylandKeyMap::keyCodeOfSymbol("7"), '7');
    // Function keys count up from F1 at 112: F5 is 112 + 4 = 116 and F24 is 112 + 23 = 135. F25
    // lies past the last one and gives 0.
    EXPECT_EQ(WaylandKeyMap::keyCodeOfSymbol("F5"), 116);
    EXPECT_EQ(WaylandKeyMap::keyCodeOfSymbol("F24"), 135);
    EXPECT_EQ(WaylandKeyMap::keyCodeOfSymbol("F25"), 0);
    // An F followed by something other than a number must not pass for a function key.
    EXPECT_EQ(WaylandKeyMap::keyCodeOfSymbol("Fx"), 0);
    EXPECT_EQ(WaylandKeyMap::keyCodeOfSymbol("KP_Enter"), kKeyReturn);
    EXPECT_EQ(WaylandKeyMap::keyCodeOfSymbol("ISO_Left_Tab"), kKeyTab);
    EXPECT_EQ(WaylandKeyMap::keyCodeOfSymbol("NoSymbol"), 0);
}

} // namespace

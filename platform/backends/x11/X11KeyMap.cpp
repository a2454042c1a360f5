/*
 * Turns an X keysym into the numeric key code the program's handlers use, as a pure function
 * without state. Contiguous keysym runs are converted by offset first, and whatever is left goes
 * through a switch. Several keysyms may share one code, so the mapping cannot be reversed.
 */
#include "platform/backends/x11/X11KeyMap.h"

#include <X11/keysym.h>

namespace ondessa::platform::x11 {

int virtualKeyFromKeySym(unsigned long keySym)
{
    // Lower and upper case give the same code, so Shift and Caps Lock do not matter: XK_q is 16
    // past XK_a and gives 16 + 65 = 81.
    if (keySym >= XK_a && keySym <= XK_z)
        return int(keySym - XK_a) + 'A';
    if (keySym >= XK_A && keySym <= XK_Z)
        return int(keySym - XK_A) + 'A';
    if (keySym >= XK_0 && keySym <= XK_9)
        return int(keySym - XK_0) + '0';
    // F1 to F24 become 112 to 135; F5 gives 4 + 112 = 116.
    if (keySym >= XK_F1 && keySym <= XK_F24)
        return int(keySym - XK_F1) + 112;
    // Keypad digits keep codes of their own, 96 to 105, apart from the top row's 48 to 57.
    if (keySym >= XK_KP_0 && keySym <= XK_KP_9)
        return int(keySym - XK_KP_0) + 96;

    // Keypad navigation keysyms share the codes of the main navigation keys, and left and right
    // Shift, Control and Alt merge, while the two Super keys stay apart.
    switch (keySym) {
    case XK_BackSpace: return 8;
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_KP_Tab: return 9;
    case XK_Clear:
    case XK_KP_Begin: return 12;
    case XK_Return:
    case XK_KP_Enter: return 13;
    case XK_Shift_L:
    case XK_Shift_R: return 16;
    case XK_Control_L:
    case XK_Control_R: return 17;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: return 18;
    case XK_Pause: return 19;
    case XK_Caps_Lock: return 20;
    case XK_Escape: return 27;
    case XK_space:
    case XK_KP_Space: return 32;
    case XK_Prior:
    case XK_KP_Prior: return 33;
    case XK_Next:
    case XK_KP_Next: return 34;
    case XK_End:
    case XK_KP_End: return 35;
    case XK_Home:
    case XK_KP_Home: return 36;
    case XK_Left:
    case XK_KP_Left: return 37;
    case XK_Up:
    case XK_KP_Up: return 38;
    case XK_Right:
    case XK_KP_Right: return 39;
    case XK_Down:
    case XK_KP_Down: return 40;
    case XK_Select: return 41;
    case XK_Print: return 44;
    case XK_Insert:
    case XK_KP_Insert: return 45;
    case XK_Delete:
    case XK_KP_Delete: return 46;
    case XK_Help: return 47;
    case XK_Super_L: return 91;
    case XK_Super_R: return 92;
    case XK_Menu: return 93;
    case XK_KP_Multiply: return 106;
    case XK_KP_Add: return 107;
    case XK_KP_Separator: return 108;
    case XK_KP_Subtract: return 109;
    case XK_KP_Decimal: return 110;
    case XK_KP_Divide: return 111;
    case XK_Num_Lock: return 144;
    case XK_Scroll_Lock: return 145;
    case XK_semicolon: return 186;
    case XK_equal:
    case XK_KP_Equal: return 187;
    case XK_comma: return 188;
    case XK_minus: return 189;
    case XK_period: return 190;
    case XK_slash: return 191;
    case XK_grave: return 192;
    case XK_bracketleft: return 219;
    case XK_backslash: return 220;
    case XK_bracketright: return 221;
    case XK_apostrophe: return 222;
    case XK_less: return 226; // the extra key beside left Shift on ISO keyboards
    // Shifted punctuation such as XK_colon also ends here, since only the unshifted keysyms are
    // listed.
    default: return 0;
    }
}

} // namespace ondessa::platform::x11

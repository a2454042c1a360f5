#pragma once
// Key codes from the evdev codes wl_keyboard reports, read without a keymap: the keys the
// runtime and the program act on (Return, Space, Escape, Tab, the arrows, the modifiers, and
// letters, digits and function keys where a US layout has them) have one place on every
// keyboard, so no keymap library is needed to know them.

namespace ondessa::platform::wayland {

// The runtime's key code of evdev key `code`, or 0 for a key without one.
int keyCodeFromEvdev(unsigned code);
// The ShiftBits value a modifier key sets while held; 0 for other keys.
int shiftBitOfEvdev(unsigned code);

} // namespace ondessa::platform::wayland

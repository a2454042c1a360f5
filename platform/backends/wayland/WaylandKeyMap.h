#pragma once
// Key codes from the evdev codes wl_keyboard reports. The keys the runtime and the program act
// on (Return, Space, Escape, Tab, the arrows, the modifiers) have one place on every keyboard,
// so they are known without a keymap; where the compositor sends its XKB keymap (as text), the
// keys it names take their code from their first symbol instead, so letters follow the user's
// layout and keyboards with keymaps of their own (virtual ones) are read right. No keymap
// library is needed for either.

#include <string_view>
#include <unordered_map>

namespace ondessa::platform::wayland {

class WaylandKeyMap {
public:
    // Reads an XKB keymap's key names and first symbols; keys it does not name keep their place.
    void load(std::string_view keymap);

    // The runtime's key code of evdev key `code`, or 0 for a key without one.
    int keyCode(unsigned code) const;
    // The ShiftBits value a modifier key sets while held; 0 for other keys.
    int shiftBit(unsigned code) const;

    // By place alone, on a US layout.
    static int keyCodeByPlace(unsigned code);
    // The runtime's key code of an XKB symbol name ("Return", "a", "F5"), or 0.
    static int keyCodeOfSymbol(std::string_view symbol);

private:
    std::unordered_map<unsigned, int> m_named; // evdev code -> key code, from the keymap
};

} // namespace ondessa::platform::wayland

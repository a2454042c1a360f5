/*
 * Turns evdev key codes into the program's key codes by two routes. Loading a keymap scans its
 * text twice, first for the number behind a key name and then for the key's first symbol, and
 * joins the two on the name into m_named. A lookup tries that map first and falls back to a fixed
 * US table, so it also works before a keymap has been loaded. Modifier bits are derived from the
 * same lookup and so follow the keymap too. The text helpers return views into the caller's
 * keymap, while what is kept afterwards is plain numbers.
 */
#include "platform/backends/wayland/WaylandKeyMap.h"

#include "platform/backend/Events.h"

#include <linux/input-event-codes.h>

#include <cctype>
#include <string>
#include <string_view>

namespace ondessa::platform::wayland {

namespace {

// Letters by their place on the keyboard, row by row (a US layout).
struct LetterRow {
    // The evdev code of the row's leftmost letter; the codes of the rest follow it without a gap,
    // which is what lets keyCodeByPlace index into the string.
    unsigned first;
    // Upper case, because the character itself is returned as the key code.
    std::string_view letters;
};
constexpr LetterRow kLetterRows[] = { { KEY_Q, "QWERTYUIOP" }, { KEY_A, "ASDFGHJKL" }, { KEY_Z, "ZXCVBNM" } };

// XKB numbers keys as evdev codes plus 8.
constexpr unsigned kXkbOffset = 8;

// Symbols that are neither a single letter or digit nor a function key. The match is on the whole
// name and is case-sensitive.
struct SymbolCode {
    std::string_view symbol;
    int code;
};
// Left and right modifiers share one code, so a lookup cannot tell them apart. ISO_Level3_Shift
// counts as Alt, so the AltGr key of many layouts sets the Alt bit while held.
constexpr SymbolCode kSymbols[] = { { "Return", kKeyReturn }, { "KP_Enter", kKeyReturn }, { "space", kKeySpace },
    { "Escape", kKeyEscape }, { "Tab", kKeyTab }, { "ISO_Left_Tab", kKeyTab }, { "BackSpace", kKeyBack },
    { "Left", kKeyLeft }, { "Up", kKeyUp }, { "Right", kKeyRight }, { "Down", kKeyDown }, { "Shift_L", kKeyShift },
    { "Shift_R", kKeyShift }, { "Control_L", kKeyControl }, { "Control_R", kKeyControl }, { "Alt_L", kKeyMenu },
    { "Alt_R", kKeyMenu }, { "Meta_L", kKeyMenu }, { "Meta_R", kKeyMenu }, { "ISO_Level3_Shift", kKeyMenu },
    { "Delete", 46 } };

std::string_view trimmed(std::string_view text)
{
    // The cast matters: isspace is undefined for a negative char, which a non-ASCII byte can be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The `<NAME>` at `at` (which points at '<'), or empty.
std::string_view keyNameAt(std::string_view text, std::size_t at)
{
    const std::size_t end = text.find('>', at);
    // For "<AC12>" with `at` 0 the '>' is at 5, so the name is the 4 characters from 1: "AC12".
    return end == std::string_view::npos ? std::string_view {} : text.substr(at + 1, end - at - 1);
}

// The body of the section `name` ("xkb_keycodes"): from its '{' to the '};' that closes it.
std::string_view section(std::string_view keymap, std::string_view name)
{
    const std::size_t start = keymap.find(name);
    const std::size_t open = start == std::string_view::npos ? start : keymap.find('{', start);
    if (open == std::string_view::npos)
        return {};
    // Counting depth is needed because key entries have braces of their own: in "{ key <A> { [ a ]
    // }; };" the inner '}' only brings the depth from 2 to 1.
    int depth = 0;
    for (std::size_t i = open; i < keymap.size(); ++i) {
        if (keymap[i] == '{')
            ++depth;
        else if (keymap[i] == '}' && --depth == 0)
            return keymap.substr(open + 1, i - open - 1);
    }
    // The text ended before the section closed; what there is gets used.
    return keymap.substr(open + 1);
}

} // namespace

// A single letter or digit is its own upper-case character ("a" gives 65), F1 to F24 are computed
// ("F5" gives 111 + 5 = 116), and the rest come from kSymbols. Unknown names, "exclam" for one,
// give 0.
int WaylandKeyMap::keyCodeOfSymbol(std::string_view symbol)
{
    if (symbol.size() == 1 && std::isalnum(static_cast<unsigned char>(symbol[0])))
        return std::toupper(static_cast<unsigned char>(symbol[0]));
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // The length limit leaves one or two digits for stoi, so it can neither throw nor overflow.
    // "F" alone was already taken as a letter above, and "F25" falls through to the table and ends
    // as 0.
    if (symbol.size() >= 2 && symbol.size() <= 3 && symbol[0] == 'F' && digits(symbol.substr(1))) {
        const int number = std::stoi(std::string(symbol.substr(1)));
        if (number >= 1 && number <= 24)
            return 111 + number;
    }
    for (const SymbolCode& known : kSymbols)
        if (known.symbol == symbol)
            return known.code;
    return 0;
}

void WaylandKeyMap::load(std::string_view keymap)
{
    // A new keymap replaces the old one completely; keys it does not name go back to their place
    // on the US layout.
    m_named.clear();
    // Key names to XKB key codes: "<RTRN> = 36;" and "alias <AC12> = <BKSL>;".
    std::unordered_map<std::string, unsigned> codes;
    const std::string_view keycodes = section(keymap, "xkb_keycodes");
    for (std::size_t at = keycodes.find('<'); at != std::string_view::npos; at = keycodes.find('<', at + 1)) {
        const std::string_view name = keyNameAt(keycodes, at);
        const std::size_t equals = keycodes.find('=', at);
        const std::size_t end = keycodes.find(';', at);
        // An '=' beyond the next ';' belongs to a later statement, so this name is not being
        // defined here.
        if (name.empty() || equals == std::string_view::npos || end == std::string_view::npos || equals > end)
            continue;
        const std::string_view value = trimmed(keycodes.substr(equals + 1, end - equals - 1));
        if (!value.empty() && value.front() == '<') {
            // An alias takes the number its target has by now, so it resolves only when the target
            // stands earlier in the text; otherwise it is dropped.
            const auto target = codes.find(std::string(keyNameAt(value, 0)));
            if (target != codes.end())
                codes[std::string(name)] = target->second;
        } else if (!value.empty() && std::isdigit(static_cast<unsigned char>(value.front()))) {
            codes[std::string(name)] = unsigned(std::stoul(std::string(value)));
        }
        // Going on from the ';' keeps the target name of an alias from being read as a definition
        // of its own.
        at = end;
    }
    // Each key's first symbol: "key <RTRN> { [ Return ] };" or "... symbols[Group1]= [ 1, exclam ] ...".
    const std::string_view symbols = section(keymap, "xkb_symbols");
    for (std::size_t at = symbols.find("key <"); at != std::string_view::npos; at = symbols.find("key <", at + 1)) {
        // "key <" has its '<' at offset 4, which is where keyNameAt expects to start.
        const std::string_view name = keyNameAt(symbols, at + 4);
        const std::size_t end = symbols.find("};", at);
        const std::string_view body = symbols.substr(at, end == std::string_view::npos ? end : end - at);
        const std::size_t group = body.find("symbols[");
        // With "symbols[Group1]= [ 1, exclam ]" the first '[' only opens the group index, so the
        // search starts after that index's ']'. The list is then " 1, exclam " and its first
        // symbol "1".
        const std::size_t open = body.find('[', group == std::string_view::npos ? 0 : body.find("]", group) + 1);
        const std::size_t close = open == std::string_view::npos ? open : body.find(']', open);
        const auto code = codes.find(std::string(name));
        // Codes below the offset must be skipped, as the unsigned subtraction further down would
        // wrap round to a huge key.
        if (close == std::string_view::npos || code == codes.end() || code->second < kXkbOffset)
            continue;
        const std::string_view list = body.substr(open + 1, close - open - 1);
        const std::string_view first = trimmed(list.substr(0, list.find(',')));
        // <RTRN> = 36 is stored under 36 - 8 = 28, which is KEY_ENTER. A symbol without a code is
        // stored as 0, and keyCode then returns that 0 rather than the key's place.
        m_named[code->second - kXkbOffset] = keyCodeOfSymbol(first);
    }
}

// The ranges rely on runs of consecutive evdev codes: KEY_W is KEY_Q + 1 and gives letters[1],
// 'W'. F1 to F10 give 112 to 121, the same numbers keyCodeOfSymbol computes.
int WaylandKeyMap::keyCodeByPlace(unsigned code)
{
    for (const LetterRow& row : kLetterRows)
        if (code >= row.first && code < row.first + row.letters.size())
            return row.letters[code - row.first];
    if (code >= KEY_1 && code <= KEY_9)
        return int(code - KEY_1) + '1';
    if (code >= KEY_F1 && code <= KEY_F10)
        return int(code - KEY_F1) + 112;

    // KEY_0 comes after KEY_9 in evdev but '0' comes before '1' in ASCII, and F11 and F12 do not
    // follow on from F10, so these need cases of their own.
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

int WaylandKeyMap::keyCode(unsigned code) const
{
    const auto named = m_named.find(code);
    return named != m_named.end() ? named->second : keyCodeByPlace(code);
}

// Because this goes through keyCode, a key the keymap turns into Control_L counts as Control
// wherever it sits.
int WaylandKeyMap::shiftBit(unsigned code) const
{
    switch (keyCode(code)) {
    case kKeyShift: return kShiftMask;
    case kKeyControl: return kCtrlMask;
    case kKeyMenu: return kAltMask;
    default: return 0;
    }
}

} // namespace ondessa::platform::wayland

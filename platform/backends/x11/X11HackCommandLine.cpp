/*
 * Turns the argument list into the text the program sees, a window id and an error. One scan
 * decides whether this is a hack's command line; a second then checks it strictly, option by
 * option. Ids from an option and from the environment go through the same parser, and the first
 * error ends the reading.
 */
#include "platform/backends/x11/X11HackCommandLine.h"

#include <cctype>
#include <optional>
#include <string_view>

namespace ondessa::platform::x11 {

namespace {

bool isRootOption(std::string_view argument)
{
    return argument == "--root" || argument == "-root";
}

bool isWindowOption(std::string_view argument)
{
    return argument == "--window-id" || argument == "-window-id";
}

// An X resource id as XScreenSaver writes one: hexadecimal with "0x", or decimal. Ids have 29
// bits; anything larger, signed or with other characters is no window id.
std::optional<unsigned long> parseWindowId(std::string_view text)
{
    // A bare "0x" is too short for the prefix test, so it stays decimal and fails at the 'x'.
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // The limit counts digits after the prefix, leading zeros included; ten hexadecimal digits are
    // 40 bits, which a 64-bit value holds without wrapping before the range check.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    unsigned long value = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool digit = base == 16 ? std::isxdigit(byte) != 0 : std::isdigit(byte) != 0;
        if (!digit)
            return std::nullopt;
        // "0x1F" gives 1, then 1 * 16 + 15 = 31.
        value = value * base + unsigned(std::isdigit(byte) ? byte - '0' : std::tolower(byte) - 'a' + 10);
    }
    if (value > 0x1FFFFFFFul)
        return std::nullopt;
    return value;
}

// Returns the error text, empty on success; `window` is written only then. Zero is refused because
// it stands for "none given" in the result.
std::string describeWindowId(std::string_view source, std::string_view text, unsigned long& window)
{
    const std::optional<unsigned long> parsed = parseWindowId(text);
    if (!parsed)
        return std::string(source) + " '" + std::string(text) + "' is not a window id (hexadecimal 0x... or decimal)";
    if (*parsed == 0)
        return std::string(source) + " 0 names no window";
    window = *parsed;
    return {};
}

} // namespace

X11HackCommandLine X11HackCommandLine::read(std::span<const char* const> arguments, const char* environmentWindow)
{
    X11HackCommandLine line;
    bool hack = false;
    for (const char* argument : arguments)
        hack = hack || isRootOption(argument) || isWindowOption(argument);
    if (!hack) {
        // Joined by single spaces without quoting; the environment's window is ignored here.
        for (std::size_t i = 0; i < arguments.size(); ++i)
            line.m_arguments += (i ? " " : "") + std::string(arguments[i]);
        return line;
    }

    line.m_arguments = "/s";
    bool windowGiven = false;
    for (std::size_t i = 0; i < arguments.size() && line.m_error.empty(); ++i) {
        const std::string_view argument = arguments[i];
        if (isRootOption(argument))
            continue;
        if (!isWindowOption(argument)) {
            line.m_error = "unknown option '" + std::string(argument) + "' (a screen-saver hack takes --root or --window-id ID)";
        } else if (i + 1 == arguments.size()) {
            line.m_error = std::string(argument) + " needs a window id (hexadecimal 0x... or decimal)";
        } else {
            // The id is consumed whatever it looks like, so "--window-id --root" reports '--root'
            // as a bad id. A repeated option overrides the earlier one.
            line.m_error = describeWindowId(argument, arguments[++i], line.m_window);
            windowGiven = true;
        }
    }
    // The preview names its child window and the daemon's in the environment: the child wins.
    if (line.m_error.empty() && !windowGiven && environmentWindow && *environmentWindow)
        line.m_error = describeWindowId("XSCREENSAVER_WINDOW", environmentWindow, line.m_window);
    // After an error the "/s" and an earlier valid id may remain, so check error() first.
    return line;
}

} // namespace ondessa::platform::x11

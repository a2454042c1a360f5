#include "platform/backends/win32/Win32CommandLine.h"

#include <limits>

namespace ondessa::platform::win32 {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::string argumentsOf(std::string_view commandLine)
{
    std::size_t position = 0;
    // The program's name follows the system's own rule: a quote runs to the next quote and
    // nothing inside it is special; otherwise it runs to the first blank.
    if (!commandLine.empty() && commandLine.front() == '"') {
        const std::size_t closing = commandLine.find('"', 1);
        position = closing == std::string_view::npos ? commandLine.size() : closing + 1;
    }
    while (position < commandLine.size() && !isBlank(commandLine[position]))
        ++position;
    while (position < commandLine.size() && isBlank(commandLine[position]))
        ++position;
    return std::string(commandLine.substr(position));
}

std::uintptr_t settingsWindowOf(std::string_view arguments)
{
    if (arguments.size() < 4 || arguments[0] != '/' || (arguments[1] != 'c' && arguments[1] != 'C') || arguments[2] != ':')
        return 0;
    std::uintptr_t value = 0;
    std::size_t position = 3;
    for (; position < arguments.size() && arguments[position] >= '0' && arguments[position] <= '9'; ++position) {
        const auto digit = std::uintptr_t(arguments[position] - '0');
        if (value > (std::numeric_limits<std::uintptr_t>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    if (position == 3)
        return 0;
    for (; position < arguments.size(); ++position)
        if (!isBlank(arguments[position]))
            return 0;
    return value;
}

} // namespace ondessa::platform::win32

#include "platform/backends/win32/Win32CommandLine.h"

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

} // namespace ondessa::platform::win32

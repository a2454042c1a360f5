#include "platform/linux/XScreenSaverSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace ondessa::platform::linuxos {

namespace {

std::string trimmed(std::string text)
{
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    return text;
}

// The words XScreenSaver takes for a boolean, in any case.
std::optional<bool> booleanOf(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (text == "true" || text == "on" || text == "yes")
        return true;
    if (text == "false" || text == "off" || text == "no")
        return false;
    return std::nullopt;
}

} // namespace

XScreenSaverSettings XScreenSaverSettings::read(const std::filesystem::path& file)
{
    XScreenSaverSettings settings;
    std::ifstream input(file);
    for (std::string line; std::getline(input, line);) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || trimmed(line.substr(0, colon)) != "grabDesktopImages")
            continue;
        if (const std::optional<bool> value = booleanOf(trimmed(line.substr(colon + 1))))
            settings.m_grabDesktopImages = *value;
    }
    return settings;
}

std::filesystem::path XScreenSaverSettings::userFile()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* entry = getpwuid(getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || !*home)
        return {};
    return std::filesystem::path(home) / ".xscreensaver";
}

} // namespace ondessa::platform::linuxos

#include "platform/linux/XScreenSaverSettings.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace ondessa::platform::linuxos {

namespace {

// The words XScreenSaver takes for a boolean, in any case.
std::optional<bool> booleanOf(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (text == "true" || text == "on" || text == "yes")
        return true;
    if (text == "false" || text == "off" || text == "no")
        return false;
    return std::nullopt;
}

// One resource file's boolean under `name`/`className`; nothing when the file or the entry is
// missing or the value is no boolean.
std::optional<bool> booleanIn(const std::filesystem::path& file, const char* name, const char* className)
{
    static std::once_flag initialized;
    std::call_once(initialized, [] { XrmInitialize(); });
    if (file.empty())
        return std::nullopt;
    XrmDatabase database = XrmGetFileDatabase(file.c_str());
    if (!database)
        return std::nullopt;
    char* type = nullptr;
    XrmValue value {};
    std::optional<bool> result;
    if (XrmGetResource(database, name, className, &type, &value) && value.addr)
        result = booleanOf(value.addr);
    XrmDestroyDatabase(database);
    return result;
}

} // namespace

XScreenSaverSettings XScreenSaverSettings::read(const std::filesystem::path& userFile,
    const std::filesystem::path& appDefaultsFile)
{
    XScreenSaverSettings settings;
    // The user's file names its settings bare, as the daemon writes them; the app-defaults name
    // them for the XScreenSaver class, so they are asked for as the daemon's own resources.
    std::optional<bool> grab = booleanIn(userFile, "grabDesktopImages", "GrabDesktopImages");
    if (!grab)
        grab = booleanIn(appDefaultsFile, "xscreensaver.grabDesktopImages", "XScreenSaver.GrabDesktopImages");
    if (grab)
        settings.m_grabDesktopImages = *grab;
    return settings;
}

XScreenSaverSettings XScreenSaverSettings::readInForce()
{
    return read(userFile(), appDefaultsFile());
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

std::filesystem::path XScreenSaverSettings::appDefaultsFile()
{
    return "/etc/X11/app-defaults/XScreenSaver";
}

} // namespace ondessa::platform::linuxos

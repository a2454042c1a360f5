#pragma once
// The XScreenSaver settings in force, as far as a hack of ours honours them, looked up as
// XScreenSaver's own hacks look them up: the user's ~/.xscreensaver ("name: value" lines) first,
// then the system's app-defaults for the XScreenSaver class, where the entries carry wildcard
// names ("*grabDesktopImages: False", as Debian ships it). Both are read with Xlib's resource
// manager, so continued lines, comments and escapes mean what they mean to XScreenSaver.

#include <filesystem>

namespace ondessa::platform::linuxos {

class XScreenSaverSettings {
public:
    // A missing or unreadable file, or a value that is no boolean, leaves the setting to the
    // next source: the user's file, then the app-defaults, then XScreenSaver's own default.
    static XScreenSaverSettings read(const std::filesystem::path& userFile, const std::filesystem::path& appDefaultsFile);
    // The settings of the user running us, from the files below.
    static XScreenSaverSettings readInForce();
    // ~/.xscreensaver of the user running us ($HOME, else the password database); empty when
    // there is no home.
    static std::filesystem::path userFile();
    // The system's defaults for the XScreenSaver class, where Debian's xscreensaver puts them.
    static std::filesystem::path appDefaultsFile();

    // Hacks may show images of the desktop (`grabDesktopImages`, on where nothing says).
    bool grabDesktopImages() const { return m_grabDesktopImages; }

private:
    bool m_grabDesktopImages = true;
};

} // namespace ondessa::platform::linuxos

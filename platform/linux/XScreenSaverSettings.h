#pragma once
// The user's XScreenSaver settings, as far as a hack of ours honours them. The daemon keeps
// them in ~/.xscreensaver, lines of "name: value"; a hack reads them there as the daemon's own
// image loader does.

#include <filesystem>

namespace ondessa::platform::linuxos {

class XScreenSaverSettings {
public:
    // A missing or unreadable file, or a value that is no boolean, leaves the default.
    static XScreenSaverSettings read(const std::filesystem::path& file);
    // ~/.xscreensaver of the user running us ($HOME, else the password database); empty when
    // there is no home.
    static std::filesystem::path userFile();

    // Hacks may show images of the desktop (`grabDesktopImages`, on by default).
    bool grabDesktopImages() const { return m_grabDesktopImages; }

private:
    bool m_grabDesktopImages = true;
};

} // namespace ondessa::platform::linuxos

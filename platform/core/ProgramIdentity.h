#pragma once
// Who the program is, as the platform shows it to the user and to the system. main() builds it
// from the program's own constants and hands it to the platform and the runtime when they are
// created; no layer below the program spells the product's name.

#include <string>

namespace ondessa::platform {

struct ProgramIdentity {
    std::string name; // messages on stderr, message-box captions, the X11 WM_CLASS instance
    std::string windowClassName; // the Win32 window class and the X11 WM_CLASS class
    std::string instanceName; // names the guard that finds a running instance (mutex, selections)
};

} // namespace ondessa::platform

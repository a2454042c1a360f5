#pragma once
// What the program's main() needs of the platform it was built for. Each native backend (X11,
// Win32) defines these; the headless backend does not.

#include "platform/backend/SystemServices.h"
#include "platform/backend/WindowSystem.h"
#include "platform/core/ProgramIdentity.h"

#include <memory>
#include <optional>
#include <string>

namespace ondessa::platform {

// A platform as opened: its window system and its system services. The services may use the
// window system (on Windows the shell's messages belong to one of its windows), so they are
// declared after it and destroyed before it.
struct Platform {
    std::unique_ptr<WindowSystem> windowSystem;
    std::unique_ptr<SystemServices> services;
};

// The command line as read once at start.
struct StartCommand {
    // The argument text without the program's own name, as the user typed it where the system
    // keeps the line whole (Windows), else the arguments joined by single spaces.
    std::string arguments;
    // The window a screen-saver daemon gave the program to draw into (X11); 0 when none.
    unsigned long givenWindow = 0;
    // Why the line cannot run (without the program's name), said once the display is asked
    // for; empty when it can.
    std::string error;
};

// Puts the process in order before anything else runs (on Unix: standard descriptors that
// were closed at start are held open on /dev/null).
void prepareProcess();

StartCommand readCommandLine(int argc, char** argv);

// Opens the platform for `command`. On failure returns nothing and puts a one-line,
// user-facing message in `error`.
std::optional<Platform> createPlatform(const ProgramIdentity& identity, const StartCommand& command, std::string& error);

} // namespace ondessa::platform

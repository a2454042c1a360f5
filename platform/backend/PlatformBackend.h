#pragma once
// What the program's main() needs of the platform it was built for. Each native backend (X11,
// Win32) defines these; the headless backend does not.

#include "platform/backend/Backend.h"

#include <memory>
#include <string>

namespace ondessa::platform {

// Puts the process in order before anything else runs (on Unix: standard descriptors that
// were closed at start are held open on /dev/null).
void prepareProcess();

// On failure returns nullptr and puts a one-line, user-facing message in `error`.
std::unique_ptr<Backend> createPlatformBackend(std::string& error);

// The command line's argument text without the program's own name, as the user typed it where
// the system keeps the line whole (Windows), else the arguments joined by single spaces.
std::string commandArguments(int argc, char** argv);

} // namespace ondessa::platform

#pragma once
// The one factory the program's main() uses to reach the platform it was built for. Each native
// backend (X11, Win32) defines it; the headless backend does not. On failure it returns nullptr
// and puts a one-line, user-facing message in `error`.

#include "platform/backend/Backend.h"

#include <memory>
#include <string>

namespace ondessa::platform {

std::unique_ptr<Backend> createPlatformBackend(std::string& error);

// The command line's argument text without the program's own name, as the user typed it where
// the system keeps the line whole (Windows), else the arguments joined by single spaces.
std::string commandArguments(int argc, char** argv);

} // namespace ondessa::platform

#pragma once
// Asks the system's shell to open a document, program or internet address, the way the desktop
// does on a double click: the shell picks the program registered for it.

#include "platform/forms/Form.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ondessa {

class LaunchApp {
public:
    // Left-out arguments take their defaults (verb "Open", no parameters, no directory, show
    // command 1); a given argument keeps its value, even an empty text. Returns the shell's
    // answer unchanged: more than 32 when it accepted the request, else its error code.
    std::int32_t Launch(const forms::Form& frm, const std::string& App, std::optional<std::string> Cmd = std::nullopt,
        std::optional<std::string> Parms = std::nullopt, std::optional<std::string> Dir = std::nullopt,
        std::optional<std::int32_t> Show = std::nullopt);
};

} // namespace ondessa

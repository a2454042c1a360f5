#pragma once
// The program's name as its messages, message boxes and window classes show it. main() sets it
// once from the program's own constants before anything can print; the platform layer only
// reads it, so no layer below the program spells the product's name.

#include <string>
#include <string_view>

namespace ondessa::platform {

inline std::string& programNameSlot()
{
    static std::string name = "program";
    return name;
}

inline void setProgramName(std::string_view name)
{
    programNameSlot() = std::string(name);
}

inline const std::string& programName()
{
    return programNameSlot();
}

} // namespace ondessa::platform

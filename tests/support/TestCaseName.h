#pragma once
// Readable parameterised-test names from a case's label: anything but letters and digits
// becomes '_'.

#include <cctype>
#include <string>

namespace ondessa::testing_support {

inline std::string caseName(const char* label)
{
    std::string name;
    for (const char* c = label; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

} // namespace ondessa::testing_support

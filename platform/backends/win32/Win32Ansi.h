#pragma once
// UTF-8 text as the 8-bit strings of the system's ANSI code page that the "A" calls take.
// Characters the code page lacks become its default character.

#include <string>
#include <string_view>

namespace ondessa::platform::win32 {

std::string ansiFromUtf8(std::string_view utf8);

} // namespace ondessa::platform::win32

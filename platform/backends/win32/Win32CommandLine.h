#pragma once
// Windows hands a program its command line whole. The argument text is what follows the
// program's own name, as typed: "/c:1234" and "/p 1234" arrive unchanged, never re-quoted.

#include <cstdint>
#include <string>
#include <string_view>

namespace ondessa::platform::win32 {

// `commandLine` as GetCommandLine gives it: the program's name (quoted where it holds blanks),
// then the arguments. Returns the arguments without the blanks before them.
std::string argumentsOf(std::string_view commandLine);

// The window "/c:HWND" names (Screen Saver Settings passes its own, in decimal), from the
// arguments argumentsOf returns; 0 for any other arguments or digits that fit no handle.
std::uintptr_t settingsWindowOf(std::string_view arguments);

} // namespace ondessa::platform::win32

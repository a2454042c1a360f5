#pragma once
// Windows hands a program its command line whole. The argument text is what follows the
// program's own name, as typed: "/c:1234" and "/p 1234" arrive unchanged, never re-quoted.

#include <string>
#include <string_view>

namespace ondessa::platform::win32 {

// `commandLine` as GetCommandLine gives it: the program's name (quoted where it holds blanks),
// then the arguments. Returns the arguments without the blanks before them.
std::string argumentsOf(std::string_view commandLine);

} // namespace ondessa::platform::win32

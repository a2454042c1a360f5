/*
 * Converts UTF-8 to the ANSI code page by way of UTF-16, returning an empty string for empty input
 * or a failed conversion.
 */
#include "platform/backends/win32/Win32Ansi.h"

#include "platform/text/WideString.h"

#include <windows.h>

namespace ondessa::platform::win32 {

std::string ansiFromUtf8(std::string_view utf8)
{
    const std::wstring wide = text::wideFromUtf8(utf8);
    if (wide.empty())
        return {};
    // Measures first; the explicit input length keeps a terminator out of the count.
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string ansi(std::size_t(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), ansi.data(), length, nullptr, nullptr);
    return ansi;
}

} // namespace ondessa::platform::win32

/*
 * Re-encodes decoded code points as UTF-16, using one or two units for each.
 */
#include "platform/text/WideString.h"

#include "platform/text/Utf8.h"

namespace ondessa::platform::text {

std::wstring wideFromUtf8(std::string_view utf8)
{
    std::wstring wide;
    wide.reserve(utf8.size());
    for (char32_t codePoint : decodeUtf8(utf8)) {
        if (codePoint < 0x10000) {
            wide.push_back(wchar_t(codePoint));
        } else {
            // Splits the remaining 20 bits into a surrogate pair: U+1F600 leaves 0xF600, giving
            // D83D and DE00.
            codePoint -= 0x10000;
            wide.push_back(wchar_t(0xD800 + (codePoint >> 10)));
            wide.push_back(wchar_t(0xDC00 + (codePoint & 0x3FF)));
        }
    }
    return wide;
}

} // namespace ondessa::platform::text

/*
 * Decodes in one forward pass: the lead byte fixes how many continuation bytes must follow and the
 * range of the first one, and each sequence then yields either its code point or one replacement
 * character.
 */
#include "platform/text/Utf8.h"

#include <cstddef>

namespace ondessa::platform::text {

std::u32string decodeUtf8(std::string_view utf8)
{
    std::u32string decoded;
    // A sequence of one or more bytes yields one code point, so the byte count is an upper bound.
    decoded.reserve(utf8.size());
    const std::size_t length = utf8.size();
    std::size_t i = 0;
    while (i < length) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            decoded.push_back(char32_t(lead));
            ++i;
            continue;
        }
        // The bounds of the first continuation byte rule out overlong forms, surrogates and
        // values past U+10FFFF; later continuation bytes are always 80..BF.
        int continuationCount = 0;
        char32_t codePoint = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuationCount = 1;
            codePoint = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuationCount = 2;
            codePoint = lead & 0x0Fu;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuationCount = 3;
            codePoint = lead & 0x07u;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // 80..C1 and F5..FF cannot start a sequence, so this byte alone is replaced.
            decoded.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        ++i;
        bool complete = true;
        for (int k = 0; k < continuationCount; ++k) {
            if (i >= length) {
                complete = false;
                break;
            }
            const auto next = static_cast<unsigned char>(utf8[i]);
            if (next < low || next > high) {
                complete = false; // the offending byte starts the next sequence
                break;
            }
            // Each continuation byte appends six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            codePoint = (codePoint << 6) | (next & 0x3Fu);
            low = 0x80;
            high = 0xBF;
            ++i;
        }
        // E2 82 at the end of the input gives a single U+FFFD, while E2 41 gives U+FFFD and then
        // 'A'.
        decoded.push_back(complete ? codePoint : kReplacementCharacter);
    }
    return decoded;
}

} // namespace ondessa::platform::text

#pragma once
// UTF-8 decoding for text the program hands to the renderer. Input is never trusted: each
// maximal ill-formed subsequence (stray continuation bytes, overlong forms, surrogates, code
// points past U+10FFFF, sequences cut short by the end) becomes one U+FFFD, and nothing past
// the end of the input is ever read.

#include <string>
#include <string_view>

namespace ondessa::platform::text {

constexpr char32_t kReplacementCharacter = U'\uFFFD';

std::u32string decodeUtf8(std::string_view utf8);

} // namespace ondessa::platform::text

#pragma once
// UTF-8 text as the UTF-16 that Windows' wide-character calls take. Ill-formed input becomes
// U+FFFD, as everywhere else text is decoded. Windows builds only.

#include <string>
#include <string_view>

namespace ondessa::platform::text {

std::wstring wideFromUtf8(std::string_view utf8);

} // namespace ondessa::platform::text

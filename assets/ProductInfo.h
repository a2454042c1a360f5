#pragma once
// The product's identity: the one definition of the texts shown in the About box, the version
// resource and the maker's link. assets/vantor1.rc repeats them for the Windows resources.

#include <string_view>

namespace ondessa::assets {

constexpr std::string_view kMakerWebAddress = "http://www.holvenar.example/hi/quillet";
constexpr std::string_view kCompanyName = "Holvenar";
constexpr std::string_view kFileDescription = "Ondessa  ScreenSaver by Holvenar"; // two blanks, as shipped
constexpr std::string_view kProductName = kFileDescription;
constexpr std::string_view kInternalName = "vantor1";
constexpr std::string_view kOriginalFilename = "vantor1.scr";
constexpr std::string_view kVersion = "1.00";

} // namespace ondessa::assets

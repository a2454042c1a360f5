#include "platform/text/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string_view>

namespace ondessa::platform::text {

namespace {

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPointer = std::unique_ptr<FcPattern, PatternDeleter>;

std::string lowerCase(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    return lowered;
}

// Windows' dialog fonts. They are Helvetica-like faces with Arial's narrow proportions, and
// the program's controls are sized for them, so they map to Liberation Sans (Arial's metrics).
// fontconfig on its own would pick DejaVu Sans, whose glyphs are a tenth wider and would clip
// captions in fixed-size controls.
constexpr std::array<std::string_view, 4> kDialogFontNames {
    "ms sans serif", "microsoft sans serif", "ms shell dlg", "ms shell dlg 2",
};
constexpr const char* kDialogFontSubstitute = "Liberation Sans";

} // namespace

std::string FontResolver::substituteFamily(const std::string& name)
{
    const std::string lowered = lowerCase(name);
    if (lowered.empty() || std::find(kDialogFontNames.begin(), kDialogFontNames.end(), lowered) != kDialogFontNames.end())
        return kDialogFontSubstitute;
    return name;
}

// The charset is not part of the match: text arrives as UTF-8, so the code page a Windows font
// would have been picked for does not apply.
Result<FontFile> FontResolver::resolve(const FontDescription& font)
{
    const int weight = std::clamp(font.weight <= 0 ? 400 : font.weight, 1, 1000);
    Key key { lowerCase(font.name), weight, font.italic };
    if (auto cached = m_cache.find(key); cached != m_cache.end())
        return cached->second;

    auto match = [&]() -> Result<FontFile> {
        PatternPointer pattern(FcPatternCreate());
        if (!pattern)
            return Error { "fontconfig could not create a pattern" };
        const std::string family = substituteFamily(font.name);
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        const int fcWeight = FcWeightFromOpenType(weight);
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, fcWeight);
        FcPatternAddInteger(pattern.get(), FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
        if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern))
            return Error { "fontconfig could not substitute for " + family };
        FcDefaultSubstitute(pattern.get());

        FcResult outcome = FcResultNoMatch;
        PatternPointer matched(FcFontMatch(nullptr, pattern.get(), &outcome));
        if (!matched || outcome != FcResultMatch)
            return Error { "no font matches " + family };

        FcChar8* file = nullptr;
        if (FcPatternGetString(matched.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
            return Error { "the font matching " + family + " has no file" };
        FontFile found;
        found.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(matched.get(), FC_INDEX, 0, &found.index) != FcResultMatch)
            found.index = 0;

        // fontconfig's own synthesis rules set FC_EMBOLDEN; the slant we check ourselves.
        FcBool embolden = FcFalse;
        int matchedWeight = fcWeight;
        if (FcPatternGetBool(matched.get(), FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden)
            found.syntheticBold = true;
        else if (FcPatternGetInteger(matched.get(), FC_WEIGHT, 0, &matchedWeight) == FcResultMatch)
            found.syntheticBold = fcWeight >= FC_WEIGHT_DEMIBOLD && matchedWeight < FC_WEIGHT_DEMIBOLD;
        int matchedSlant = FC_SLANT_ROMAN;
        if (font.italic && FcPatternGetInteger(matched.get(), FC_SLANT, 0, &matchedSlant) == FcResultMatch)
            found.syntheticItalic = matchedSlant == FC_SLANT_ROMAN;
        return found;
    }();
    m_cache.emplace(std::move(key), match);
    return match;
}

} // namespace ondessa::platform::text

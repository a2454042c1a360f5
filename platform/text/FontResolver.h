#pragma once
// Finds the font file that stands in for a Windows font description, through fontconfig.
// Windows family names go through fontconfig's own aliases (Arial resolves to the
// metric-compatible Liberation Sans); the dialog fonts that fontconfig does not know are
// mapped here first. Results are cached: matching is far slower than a repaint can afford.

#include "platform/backend/TextRenderer.h"
#include "platform/core/Result.h"

#include <map>
#include <string>
#include <tuple>

namespace ondessa::platform::text {

struct FontFile {
    std::string path;
    int index = 0; // face within a collection
    bool syntheticBold = false; // the family lacks the weight asked for
    bool syntheticItalic = false; // the family lacks an italic or oblique style

    bool operator==(const FontFile&) const = default;
};

class FontResolver {
public:
    Result<FontFile> resolve(const FontDescription& font);

    // The family fontconfig is asked for in place of `name`.
    static std::string substituteFamily(const std::string& name);

private:
    using Key = std::tuple<std::string, int, bool>;
    std::map<Key, Result<FontFile>> m_cache;
};

} // namespace ondessa::platform::text

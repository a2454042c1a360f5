#pragma once
// The text renderer every Unix backend shares: fonts found through fontconfig, glyphs
// rasterized by FreeType with light hinting into 8-bit coverage and blended into surfaces.
// Output depends only on the input and the installed fonts, so the headless and X11 backends
// paint identical pixels. Faces are cached per (file, face index, size) and glyph bitmaps per
// face, since dialogs repaint the same captions over and over. Calls are serialized by a mutex.

#include "platform/backend/TextRenderer.h"
#include "platform/text/FontResolver.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace ondessa::platform::text {

class FreeTypeTextRenderer final : public TextRenderer {
public:
    FreeTypeTextRenderer();
    ~FreeTypeTextRenderer() override;

    FreeTypeTextRenderer(const FreeTypeTextRenderer&) = delete;
    FreeTypeTextRenderer& operator=(const FreeTypeTextRenderer&) = delete;

    TextExtent measure(const FontDescription& font, std::string_view utf8, float dotsPerInch) override;
    void draw(graphics::Surface& target, graphics::Rect clip, graphics::Point topLeft, const FontDescription& font,
        std::string_view utf8, graphics::Pixel colour, float dotsPerInch) override;

private:
    struct Glyph;
    struct Face;
    struct PlacedGlyph {
        const Glyph* glyph = nullptr;
        int x = 0; // pen position of the glyph's origin, pixels from the line's left edge
    };
    struct Line {
        std::vector<PlacedGlyph> glyphs;
        TextExtent extent;
    };

    Face* faceFor(const FontDescription& font, float dotsPerInch);
    const Glyph& glyphFor(Face& face, unsigned glyphIndex);
    Line layOut(const FontDescription& font, std::string_view utf8, float dotsPerInch);

    // Key: file, face index, size in 26.6 pixels, synthetic bold, synthetic italic.
    using FaceKey = std::tuple<std::string, int, long, bool, bool>;

    std::mutex m_mutex;
    struct Library;
    std::unique_ptr<Library> m_library; // outlives every face below
    FontResolver m_resolver;
    std::map<FaceKey, std::unique_ptr<Face>> m_faces;
};

} // namespace ondessa::platform::text

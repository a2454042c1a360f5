#include "platform/text/FreeTypeTextRenderer.h"

#include "platform/text/Utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ondessa::platform::text {

namespace {

// Enough for every font and size a dialog uses; past it the caches start over rather than grow.
constexpr std::size_t kMaximumCachedFaces = 32;
// Sizes past this are nonsense from a bad description; clamp so FreeType is never asked for them.
constexpr double kMaximumPixelSize = 1000.0;

constexpr FT_Pos kMaximumLineLength = FT_Pos(1) << 26; // a million pixels, in 26.6

long ceilingPixels(FT_Pos value26dot6) { return (value26dot6 + 63) >> 6; }

} // namespace

struct FreeTypeTextRenderer::Library {
    FT_Library handle = nullptr;
    Library()
    {
        if (FT_Init_FreeType(&handle) != 0)
            handle = nullptr;
    }
    ~Library()
    {
        if (handle)
            FT_Done_FreeType(handle);
    }
};

struct FreeTypeTextRenderer::Glyph {
    int left = 0; // bitmap's left edge relative to the pen
    int top = 0; // bitmap's top edge above the baseline
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> coverage; // width * rows, tightly packed
    FT_Pos advance = 0; // 26.6
    FT_Pos leftDelta = 0; // hinting's side-bearing shifts, for spacing correction
    FT_Pos rightDelta = 0;
};

struct FreeTypeTextRenderer::Face {
    FT_Face handle = nullptr;
    bool syntheticBold = false;
    bool syntheticItalic = false;
    int ascent = 0;
    int descent = 0;
    std::unordered_map<unsigned, Glyph> glyphs;

    ~Face()
    {
        if (handle)
            FT_Done_Face(handle);
    }
};

FreeTypeTextRenderer::FreeTypeTextRenderer() = default;

FreeTypeTextRenderer::~FreeTypeTextRenderer()
{
    m_faces.clear(); // before the library goes
}

FreeTypeTextRenderer::Face* FreeTypeTextRenderer::faceFor(const FontDescription& font, float dotsPerInch)
{
    // FreeType starts with the first text, so a program that draws none (the saver) never loads it.
    if (!m_library)
        m_library = std::make_unique<Library>();
    if (!m_library->handle)
        return nullptr;
    const Result<FontFile> file = m_resolver.resolve(font);
    if (!file)
        return nullptr;

    double pixels = double(font.points) * double(dotsPerInch) / 72.0;
    if (!std::isfinite(pixels) || pixels <= 0)
        return nullptr;
    pixels = std::min(pixels, kMaximumPixelSize);
    const long size26dot6 = std::max(1L, std::lround(pixels * 64.0));

    const FontFile& found = file.value();
    FaceKey key { found.path, found.index, size26dot6, found.syntheticBold, found.syntheticItalic };
    if (auto cached = m_faces.find(key); cached != m_faces.end())
        return cached->second.get();

    if (m_faces.size() >= kMaximumCachedFaces)
        m_faces.clear();

    auto face = std::make_unique<Face>();
    if (FT_New_Face(m_library->handle, found.path.c_str(), found.index, &face->handle) != 0) {
        face->handle = nullptr;
        return nullptr;
    }
    if (!FT_IS_SCALABLE(face->handle) || FT_Set_Char_Size(face->handle, 0, size26dot6, 72, 72) != 0)
        return nullptr;
    face->syntheticBold = found.syntheticBold;
    face->syntheticItalic = found.syntheticItalic;

    // Rounded outward so every glyph's ink lies inside the line's extent: a control that
    // erases its text rectangle before repainting then leaves no stale ink behind.
    const FT_Fixed scale = face->handle->size->metrics.y_scale;
    face->ascent = int(ceilingPixels(FT_MulFix(face->handle->ascender, scale)));
    face->descent = int(ceilingPixels(-FT_MulFix(face->handle->descender, scale)));
    face->ascent = std::max(face->ascent, 0);
    face->descent = std::max(face->descent, 0);

    Face* result = face.get();
    m_faces.emplace(std::move(key), std::move(face));
    return result;
}

const FreeTypeTextRenderer::Glyph& FreeTypeTextRenderer::glyphFor(Face& face, unsigned glyphIndex)
{
    if (auto cached = face.glyphs.find(glyphIndex); cached != face.glyphs.end())
        return cached->second;

    Glyph glyph;
    FT_GlyphSlot slot = face.handle->glyph;
    // Embedded bitmaps are skipped so every size is anti-aliased the same way.
    const FT_Int32 flags = FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(face.handle, glyphIndex, flags) == 0) {
        if (face.syntheticItalic)
            FT_GlyphSlot_Oblique(slot);
        if (face.syntheticBold)
            FT_GlyphSlot_Embolden(slot);
        glyph.advance = slot->advance.x;
        glyph.leftDelta = slot->lsb_delta;
        glyph.rightDelta = slot->rsb_delta;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = slot->bitmap;
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.width = int(bitmap.width);
            glyph.rows = int(bitmap.rows);
            glyph.coverage.assign(std::size_t(glyph.width) * std::size_t(glyph.rows), 0);
            const int pitch = bitmap.pitch;
            for (int y = 0; y < glyph.rows && bitmap.buffer; ++y) {
                const unsigned char* source = bitmap.buffer + std::ptrdiff_t(y) * pitch;
                unsigned char* destination = glyph.coverage.data() + std::size_t(y) * std::size_t(glyph.width);
                if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.num_grays == 256) {
                    std::memcpy(destination, source, std::size_t(glyph.width));
                } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                    for (int x = 0; x < glyph.width; ++x)
                        destination[x] = (source[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                } else {
                    glyph.width = glyph.rows = 0; // a format we do not blend
                    glyph.coverage.clear();
                    break;
                }
            }
        }
    }
    return face.glyphs.emplace(glyphIndex, std::move(glyph)).first->second;
}

FreeTypeTextRenderer::Line FreeTypeTextRenderer::layOut(const FontDescription& font, std::string_view utf8, float dotsPerInch)
{
    Line line;
    Face* face = faceFor(font, dotsPerInch);
    if (!face)
        return line;
    line.extent.ascent = face->ascent;
    line.extent.descent = face->descent;

    const std::u32string codePoints = decodeUtf8(utf8);
    line.glyphs.reserve(codePoints.size());
    const bool hasKerning = FT_HAS_KERNING(face->handle);
    FT_Pos pen = 0; // 26.6
    FT_UInt previousIndex = 0;
    FT_Pos previousRightDelta = 0;
    for (const char32_t codePoint : codePoints) {
        if (pen > kMaximumLineLength)
            break; // far past any screen; keeps pixel positions well inside int
        if (codePoint < 0x20 || codePoint == 0x7F)
            continue; // control characters take no room on a single line
        const FT_UInt index = FT_Get_Char_Index(face->handle, codePoint);
        if (hasKerning && previousIndex && index) {
            FT_Vector kerning {};
            if (FT_Get_Kerning(face->handle, previousIndex, index, FT_KERNING_DEFAULT, &kerning) == 0)
                pen += kerning.x;
        }
        const Glyph& glyph = glyphFor(*face, index);
        // Light hinting moves side bearings; nudge the pen by a pixel where that opened or
        // closed a gap, as FreeType recommends for hinted layout.
        if (!line.glyphs.empty()) {
            const FT_Pos drift = previousRightDelta - glyph.leftDelta;
            if (drift > 32)
                pen -= 64;
            else if (drift < -31)
                pen += 64;
        }
        line.glyphs.push_back({ &glyph, int((pen + 32) >> 6) });
        pen += glyph.advance;
        previousIndex = index;
        previousRightDelta = glyph.rightDelta;
    }
    line.extent.width = std::max(0, int((pen + 32) >> 6));
    return line;
}

TextExtent FreeTypeTextRenderer::measure(const FontDescription& font, std::string_view utf8, float dotsPerInch)
{
    std::lock_guard lock(m_mutex);
    return layOut(font, utf8, dotsPerInch).extent;
}

void FreeTypeTextRenderer::draw(graphics::Surface& target, graphics::Rect clip, graphics::Point topLeft,
    const FontDescription& font, std::string_view utf8, graphics::Pixel colour, float dotsPerInch)
{
    const graphics::Rect visibleArea = clip.intersected(target.rect());
    if (visibleArea.isEmpty() || utf8.empty())
        return;
    std::lock_guard lock(m_mutex);
    const Line line = layOut(font, utf8, dotsPerInch);
    const int baseline = topLeft.y + line.extent.ascent;
    for (const PlacedGlyph& placed : line.glyphs) {
        const Glyph& glyph = *placed.glyph;
        if (glyph.coverage.empty())
            continue;
        const graphics::Rect bounds { topLeft.x + placed.x + glyph.left, baseline - glyph.top, glyph.width, glyph.rows };
        const graphics::Rect visible = bounds.intersected(visibleArea);
        if (visible.isEmpty())
            continue;
        const unsigned char* mask = glyph.coverage.data()
            + std::size_t(visible.y - bounds.y) * std::size_t(glyph.width) + std::size_t(visible.x - bounds.x);
        target.blendCoverage(mask, visible.width, visible.height, glyph.width, { visible.x, visible.y }, colour);
    }
}

} // namespace ondessa::platform::text

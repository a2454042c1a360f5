/*
 * Tests measuring and drawing text with the FreeType renderer, on surfaces in memory. The fixture
 * draws red text on a fresh white surface at 96 DPI and hands the surface back, so ink is simply
 * whatever is no longer white. Tests then compare that ink with the measured extent, or compare
 * two renderings pixel by pixel. One renderer serves the whole of a test, so later draws may reuse
 * glyphs from earlier ones, and one test checks that this changes nothing.
 */
#include "platform/text/FreeTypeTextRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace ondessa::graphics;
using ondessa::platform::FontDescription;
using ondessa::platform::TextExtent;
using ondessa::platform::text::FreeTypeTextRenderer;

namespace {

constexpr Pixel kWhite = makePixel(255, 255, 255);
constexpr Pixel kRed = makePixel(255, 0, 0);
constexpr const char* kCaption = "Ondessa Screen Saver";

FontDescription arial(bool italic = false)
{
    FontDescription font;
    font.name = "Arial";
    // At 96 DPI this is 11.25 * 96 / 72 = 15 pixels per em, and 30 at 192 DPI. The numbers
    // expected below rest on it.
    font.points = 11.25f;
    font.italic = italic;
    return font;
}

// Every pixel that differs from white, as a bounding rectangle.
Rect inkBounds(const Surface& surface)
{
    // Starts empty and grows by one pixel at a time, so a surface without ink gives back an empty
    // rectangle.
    Rect bounds;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            if (surface.pixel(x, y) != kWhite)
                bounds = bounds.united({ x, y, 1, 1 });
    return bounds;
}

class TextRendering : public testing::Test {
protected:
    Surface render(const FontDescription& font, std::string_view text, Point at, Rect clip, Size size = { 240, 40 })
    {
        // A new surface for each call: nothing from an earlier drawing can be mistaken for ink.
        Surface surface(size.width, size.height, kWhite);
        m_renderer.draw(surface, clip, at, font, text, kRed, 96);
        return surface;
    }

    FreeTypeTextRenderer m_renderer;
};

TEST_F(TextRendering, MeasuresACaptionPlausiblyAndItalicIsSlanted)
{
    const TextExtent regular = m_renderer.measure(arial(), kCaption, 96);
    const TextExtent italic = m_renderer.measure(arial(true), kCaption, 96);
    // 15 pixels per em: Arial's ascender and descender are 0.905 and 0.212 em.
    EXPECT_EQ(regular.ascent, 14);
    // Both are rounded up to whole pixels: 0.905 * 15 = 13.6 gives 14 and 0.212 * 15 = 3.2 gives
    // 4. Together they make the line height of 18 that the empty text is held to further down.
    EXPECT_EQ(regular.descent, 4);
    EXPECT_GT(regular.width, 120);
    EXPECT_LT(regular.width, 160);
    EXPECT_GT(italic.width, 120);
    EXPECT_LT(italic.width, 160);
    // Arial's italic keeps the upright advances, so the difference shows in the ink: a slanted
    // capital O leans right, reaching further right at its top than at its bottom.
    EXPECT_NEAR(italic.width, regular.width, 4);
    const Surface upright = render(arial(), "O", { 0, 0 }, { 0, 0, 30, 20 }, { 30, 20 });
    const Surface slanted = render(arial(true), "O", { 0, 0 }, { 0, 0, 30, 20 }, { 30, 20 });
    EXPECT_NE(upright, slanted);
    // The last column of a row that is more than about half covered, or -1 when the row has none.
    // Red over white lowers green, so a low green value means ink.
    auto rightmostInk = [](const Surface& surface, int y) {
        int rightmost = -1;
        for (int x = 0; x < surface.width(); ++x)
            if (greenOf(surface.pixel(x, y)) < 128)
                rightmost = x;
        return rightmost;
    };
    // The upright O has a curve of its own, so its difference between the two rows is the
    // yardstick. The slanted one must exceed it.
    EXPECT_GT(rightmostInk(slanted, 4) - rightmostInk(slanted, 12), rightmostInk(upright, 4) - rightmostInk(upright, 12));

    const TextExtent doubled = m_renderer.measure(arial(), kCaption, 192);
    // Rounding keeps the doubled size from being exact: at 30 pixels per em the ascent is 27.15
    // and the descent 6.36, or 28 + 7 = 35 when rounded up, against 2 * 18 = 36.
    EXPECT_NEAR(doubled.width, 2 * regular.width, 6);
    EXPECT_NEAR(doubled.height(), 2 * regular.height(), 2);
}

TEST_F(TextRendering, KerningTightensPairs)
{
    const int pair = m_renderer.measure(arial(), "AV", 96).width;
    // Measured one letter at a time there is no pair to kern, so the sum is the width without
    // kerning.
    const int apart = m_renderer.measure(arial(), "A", 96).width + m_renderer.measure(arial(), "V", 96).width;
    EXPECT_LT(pair, apart);
}

TEST_F(TextRendering, DrawsRedInkInsideItsExtent)
{
    const Point at { 10, 12 };
    const Surface surface = render(arial(), kCaption, at, { 0, 0, 240, 40 });
    const TextExtent extent = m_renderer.measure(arial(), kCaption, 96);

    const Rect ink = inkBounds(surface);
    ASSERT_FALSE(ink.isEmpty());
    // The union equals the extent only if the ink adds nothing to it, that is, if no pixel lies
    // outside.
    EXPECT_EQ(ink.united({ at.x, at.y, extent.width, extent.height() }), (Rect { at.x, at.y, extent.width, extent.height() }));
    // Capitals reach close to the top of the ascent, and the caption fills most of its width.
    EXPECT_LE(ink.y, at.y + 4);
    EXPECT_GE(ink.width, extent.width - 3);

    int solid = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const Pixel p = surface.pixel(x, y);
            EXPECT_EQ(redOf(p), 255); // red over white only ever lowers green and blue, equally
            EXPECT_EQ(greenOf(p), blueOf(p));
            // Green drops towards 0 as red covers more of the white pixel, so below 40 means
            // nearly full coverage.
            solid += greenOf(p) < 40;
        }
    }
    EXPECT_GT(solid, 100); // stems are crisp, not a grey smear
}

TEST_F(TextRendering, ClipsToTheClipRectangleExactly)
{
    const Point at { 10, 12 };
    const Surface whole = render(arial(), kCaption, at, { 0, 0, 240, 40 });
    // In turn: a clip within the text, one that cuts it two pixels after its start, one that runs
    // past the right and bottom edges, and one that starts at negative coordinates.
    for (const Rect clip : { Rect { 40, 14, 30, 8 }, Rect { 0, 0, 12, 40 }, Rect { 100, 0, 500, 500 }, Rect { -50, -50, 70, 70 } }) {
        const Surface clipped = render(arial(), kCaption, at, clip);
        // The clip may reach beyond the surface, so what may show is its overlap with the surface.
        // Outside that overlap each pixel must still be white.
        const Rect visible = clip.intersected(whole.rect());
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                ASSERT_EQ(clipped.pixel(x, y), visible.contains({ x, y }) ? whole.pixel(x, y) : kWhite)
                    << "clip " << clip.x << "," << clip.y << " at " << x << "," << y;
    }
}

TEST_F(TextRendering, TextHangingOffTheSurfaceIsCutNotOverrun)
{
    const Surface whole = render(arial(), kCaption, { 10, 12 }, { 0, 0, 240, 40 });
    // The same text drawn 10 left and 12 up on a small surface shows the same pixels, shifted.
    const Surface shifted = render(arial(), kCaption, { -40, -8 }, { -1000, -1000, 3000, 3000 }, { 30, 10 });
    // The origin moves from (10, 12) to (-40, -8), which is 50 left and 20 up, so pixel (0, 0)
    // here is pixel (50, 20) there. The 30 by 10 window then ends at (80, 30), well within the
    // large surface.
    for (int y = 0; y < shifted.height(); ++y)
        for (int x = 0; x < shifted.width(); ++x)
            ASSERT_EQ(shifted.pixel(x, y), whole.pixel(x + 50, y + 20));
}

TEST_F(TextRendering, EmptyTextDrawsNothingButKeepsTheLineHeight)
{
    const Surface surface = render(arial(), "", { 10, 12 }, { 0, 0, 240, 40 });
    EXPECT_TRUE(inkBounds(surface).isEmpty());
    const TextExtent extent = m_renderer.measure(arial(), "", 96);
    EXPECT_EQ(extent.width, 0);
    EXPECT_EQ(extent.height(), 18);
}

TEST_F(TextRendering, InvalidUtf8DrawsReplacementCharacters)
{
    // Three faults, three replacements: FF is never valid, C3 lacks its second byte, and E2 82
    // lacks its third but counts once. The literal is split before B because B would otherwise be
    // read as another digit of the hex escape.
    const std::string broken = "A\xFF\xC3" "B\xE2\x82";
    const std::string replaced = "A\xEF\xBF\xBD\xEF\xBF\xBD" "B\xEF\xBF\xBD";
    EXPECT_EQ(m_renderer.measure(arial(), broken, 96).width, m_renderer.measure(arial(), replaced, 96).width);
    EXPECT_EQ(render(arial(), broken, { 2, 2 }, { 0, 0, 240, 40 }), render(arial(), replaced, { 2, 2 }, { 0, 0, 240, 40 }));
}

TEST_F(TextRendering, NonsenseSizesDrawNothing)
{
    // NaN compares false with everything, so a test for "zero or less" alone would let it through,
    // and infinity passes a test for "positive".
    for (const float points : { 0.0f, -8.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() }) {
        FontDescription font = arial();
        font.points = points;
        const TextExtent extent = m_renderer.measure(font, kCaption, 96);
        EXPECT_EQ(extent.width, 0);
        EXPECT_TRUE(inkBounds(render(font, kCaption, { 2, 2 }, { 0, 0, 240, 40 })).isEmpty());
    }
}

TEST_F(TextRendering, SameInputSamePixelsAcrossRenderers)
{
    FontDescription dialogFont; // the runtime's default control font
    for (const FontDescription& font : { arial(), arial(true), dialogFont }) {
        const Surface first = render(font, kCaption, { 3, 5 }, { 0, 0, 240, 40 });
        const Surface again = render(font, kCaption, { 3, 5 }, { 0, 0, 240, 40 }); // from the glyph cache
        // This renderer has drawn nothing yet, so its pixels cannot come from glyphs kept by the
        // fixture's renderer.
        FreeTypeTextRenderer fresh;
        Surface other(240, 40, kWhite);
        fresh.draw(other, { 0, 0, 240, 40 }, { 3, 5 }, font, kCaption, kRed, 96);
        EXPECT_EQ(first, again);
        EXPECT_EQ(first, other);
    }
}

} // namespace

// Text through GDI: sized from points and DPI, drawn as coverage so the surface stays opaque.

#include "platform/text/GdiTextRenderer.h"

#include <gtest/gtest.h>

namespace ondessa::platform::text {
namespace {

using graphics::Pixel;

const FontDescription kTitleFont { .name = "Arial", .points = 11.25f, .weight = 400, .italic = true };

TEST(GdiTextRendererTest, MeasuresByPointsAndDpi)
{
    GdiTextRenderer renderer;
    const TextExtent at96 = renderer.measure(kTitleFont, "Ondessa Screen Saver", 96);
    const TextExtent at192 = renderer.measure(kTitleFont, "Ondessa Screen Saver", 192);
    EXPECT_GT(at96.width, 100);
    EXPECT_GE(at96.height(), 15); // 11.25 pt at 96 DPI is a 15-pixel em
    EXPECT_NEAR(double(at192.width), 2.0 * at96.width, 0.1 * at96.width);
    EXPECT_EQ(renderer.measure(kTitleFont, "", 96).width, 0);
}

TEST(GdiTextRendererTest, DrawsOpaqueColouredGlyphsInsideTheClip)
{
    GdiTextRenderer renderer;
    const Pixel background = graphics::makePixel(10, 200, 30);
    const Pixel red = graphics::makePixel(255, 0, 0);
    graphics::Surface surface(200, 40, background);
    const graphics::Rect clip { 0, 0, 100, 40 };
    renderer.draw(surface, clip, { 4, 4 }, kTitleFont, "Ondessa Screen Saver", red, 96);

    int inked = 0;
    int outsideClip = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            const Pixel p = surface.pixel(x, y);
            ASSERT_EQ(graphics::alphaOf(p), 255) << "GDI's alpha 0 must not reach the surface, at " << x << "," << y;
            if (p != background) {
                ++inked;
                outsideClip += x >= clip.right();
            }
        }
    EXPECT_GT(inked, 100);
    EXPECT_EQ(outsideClip, 0);
    // Somewhere a glyph covers a pixel wholly: pure red, no trace of green.
    bool solid = false;
    for (int y = 0; y < surface.height() && !solid; ++y)
        for (int x = 0; x < surface.width() && !solid; ++x)
            solid = surface.pixel(x, y) == red;
    EXPECT_TRUE(solid);
}

} // namespace
} // namespace ondessa::platform::text

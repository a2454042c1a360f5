#include "platform/backends/wayland/WaylandOutputGeometry.h"

#include <gtest/gtest.h>

namespace {

using ondessa::graphics::Point;
using ondessa::graphics::Rect;
using ondessa::graphics::Size;
using ondessa::platform::wayland::WaylandOutputGeometry;

// The desktop is the compositor's logical layout in the first output's pixels: the first is its
// own pixels from 0, 0, the others keep their logical places and sizes in those pixels, and
// neighbours share their edge whatever the rounding.
struct LayoutCase {
    const char* name;
    Rect firstLogical;
    Size firstPixels;
    Rect logical; // another output
    Rect desktop; // where it lies
};

class WaylandOutputGeometryLayoutTest : public ::testing::TestWithParam<LayoutCase> { };

TEST_P(WaylandOutputGeometryLayoutTest, OutputsLieInTheFirstOutputsPixels)
{
    const LayoutCase& layout = GetParam();
    const Point origin { layout.firstLogical.x, layout.firstLogical.y };
    const auto density = WaylandOutputGeometry::pixelsPerUnit(layout.firstLogical, layout.firstPixels);
    EXPECT_EQ(WaylandOutputGeometry::desktopRect(layout.firstLogical, origin, density),
        (Rect { 0, 0, layout.firstPixels.width, layout.firstPixels.height }));
    EXPECT_EQ(WaylandOutputGeometry::desktopRect(layout.logical, origin, density), layout.desktop);
}

INSTANTIATE_TEST_SUITE_P(Layouts, WaylandOutputGeometryLayoutTest,
    ::testing::Values(LayoutCase { "Unscaled", { 0, 0, 1024, 768 }, { 1024, 768 }, { 1024, 0, 640, 480 }, { 1024, 0, 640, 480 } },
        // A first output at 2: 1024 x 768 pixels, 512 x 384 units; the second, at 1, beside it.
        LayoutCase { "FirstAtTwo", { 0, 0, 512, 384 }, { 1024, 768 }, { 512, 0, 640, 480 }, { 1024, 0, 1280, 960 } },
        // At 1.5, sway's logical 683 x 512 of 1024 x 768 pixels: the second's edge still meets it.
        LayoutCase { "FirstAtOneAndAHalf", { 0, 0, 683, 512 }, { 1024, 768 }, { 683, 0, 640, 480 }, { 1024, 0, 960, 720 } },
        LayoutCase { "SecondAtTwo", { 0, 0, 1024, 768 }, { 1024, 768 }, { 1024, 0, 320, 240 }, { 1024, 0, 320, 240 } },
        // The first need not be at the layout's origin, nor the others right of it.
        LayoutCase { "FirstNotAtTheOrigin", { 640, 0, 512, 384 }, { 1024, 768 }, { 0, 0, 640, 480 }, { -1280, 0, 1280, 960 } },
        LayoutCase { "Below", { 0, 0, 800, 600 }, { 1200, 900 }, { 100, 600, 400, 300 }, { 150, 900, 600, 450 } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Which framebuffer pixel each corner of what the output shows comes from, for a 4 x 2 mode.
struct TransformCase {
    const char* name;
    int transform;
    Point topLeft, topRight, bottomLeft;
};

class WaylandOutputGeometryTransformTest : public ::testing::TestWithParam<TransformCase> { };

TEST_P(WaylandOutputGeometryTransformTest, EachShownCornerComesFromItsFramebufferCorner)
{
    const TransformCase& turn = GetParam();
    const Size mode { 4, 2 };
    const Size shown = WaylandOutputGeometry::shownPixels(mode, turn.transform);
    EXPECT_EQ(shown, (turn.transform % 2 ? Size { 2, 4 } : mode));
    EXPECT_EQ(WaylandOutputGeometry::framebufferPoint({ 0, 0 }, mode, turn.transform), turn.topLeft);
    EXPECT_EQ(WaylandOutputGeometry::framebufferPoint({ shown.width - 1, 0 }, mode, turn.transform), turn.topRight);
    EXPECT_EQ(WaylandOutputGeometry::framebufferPoint({ 0, shown.height - 1 }, mode, turn.transform), turn.bottomLeft);
}

INSTANTIATE_TEST_SUITE_P(Transforms, WaylandOutputGeometryTransformTest,
    ::testing::Values(TransformCase { "Normal", 0, { 0, 0 }, { 3, 0 }, { 0, 1 } },
        TransformCase { "Quarter", 1, { 0, 1 }, { 0, 0 }, { 3, 1 } },
        TransformCase { "Half", 2, { 3, 1 }, { 0, 1 }, { 3, 0 } },
        TransformCase { "ThreeQuarters", 3, { 3, 0 }, { 3, 1 }, { 0, 0 } },
        TransformCase { "Flipped", 4, { 3, 0 }, { 0, 0 }, { 3, 1 } },
        TransformCase { "FlippedQuarter", 5, { 0, 0 }, { 0, 1 }, { 3, 0 } },
        TransformCase { "FlippedHalf", 6, { 0, 1 }, { 3, 1 }, { 0, 0 } },
        TransformCase { "FlippedThreeQuarters", 7, { 3, 1 }, { 3, 0 }, { 0, 1 } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Nearest-centre sampling: each pixel of a doubled image shows the pixel under it, halving takes
// one of every two, and 1.5 spreads evenly; a changed area covers every pixel sampling it.
TEST(WaylandOutputGeometryTest, SamplingTakesTheNearestCentreAndAreasCoverEverySample)
{
    EXPECT_EQ(WaylandOutputGeometry::sampled(0, 4, 2), 0);
    EXPECT_EQ(WaylandOutputGeometry::sampled(1, 4, 2), 0);
    EXPECT_EQ(WaylandOutputGeometry::sampled(2, 4, 2), 1);
    EXPECT_EQ(WaylandOutputGeometry::sampled(1, 2, 4), 3);
    EXPECT_EQ(WaylandOutputGeometry::sampled(2, 3, 2), 1);
    EXPECT_EQ(WaylandOutputGeometry::sampled(7, 8, 8), 7);
    EXPECT_EQ(WaylandOutputGeometry::sampled(0, 0, 8), 0); // nothing to sample into

    // A 1.5 x image sampled back to its own size gives every pixel back.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(WaylandOutputGeometry::sampled(WaylandOutputGeometry::sampled(x, 20, 30), 30, 20), x) << x;

    const Size from { 30, 30 };
    const Size to { 20, 20 };
    const Rect changed { 7, 4, 5, 1 };
    const Rect covered = WaylandOutputGeometry::sampledBy(changed, from, to);
    for (int x = 0; x < to.width; ++x)
        for (int y = 0; y < to.height; ++y) {
            const Point sample { WaylandOutputGeometry::sampled(x, to.width, from.width),
                WaylandOutputGeometry::sampled(y, to.height, from.height) };
            if (changed.contains(sample)) {
                EXPECT_TRUE(covered.contains({ x, y })) << x << "," << y;
            }
        }
    EXPECT_EQ(WaylandOutputGeometry::sampledBy({ 0, 0, 30, 30 }, from, to), (Rect { 0, 0, 20, 20 }));
}

} // namespace

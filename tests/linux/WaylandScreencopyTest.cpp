#include "platform/backends/wayland/WaylandScreencopy.h"

#include <gtest/gtest.h>

#include <wayland-client-protocol.h>

#include <cstdint>
#include <vector>

namespace {

using ondessa::graphics::Pixel;
using ondessa::graphics::Surface;
using ondessa::platform::wayland::WaylandScreencopy;

// A 3 x 2 capture with rows 16 bytes apart (4 bytes of padding each), pixel (x, y) holding
// 0x??RRGGBB with RR = x, GG = y and a junk top byte, as the compositor's words are.
struct Capture {
    static constexpr int kStride = 16;
    // The filler stays in the padding, so a converter that ignored the row distance would bring
    // 0xEE bytes into the second row.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kStride * 2, 0xEE);

    Capture()
    {
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const std::uint32_t word = 0x5A000000u | std::uint32_t(x) << 16 | std::uint32_t(y) << 8 | 0x40u;
                std::uint8_t* at = bytes.data() + y * kStride + x * 4;
                for (int b = 0; b < 4; ++b)
                    at[b] = std::uint8_t(word >> (8 * b)); // little-endian, as wl_shm defines it
            }
    }
    bool convert(std::uint32_t format, bool yInverted, ondessa::graphics::Rect from, Surface& target,
        ondessa::graphics::Point at, WaylandScreencopy::Placement placement = { 0, { 3, 2 } }) const
    {
        return WaylandScreencopy::convert(bytes.data(), kStride, format, yInverted, { 3, 2 }, placement, from, target, at);
    }
};

// The expected pixel has the same colour with the top byte forced to 0xFF: (2, 1) gives
// 0xFF020140.
constexpr Pixel rgb(int x, int y) { return 0xFF000000u | Pixel(x) << 16 | Pixel(y) << 8 | 0x40u; }

TEST(WaylandScreencopyTest, RowsComeOutOpaqueWherePaddingAndTheTopByteDoNot)
{
    Surface target(3, 2, 0);
    ASSERT_TRUE(Capture().convert(WL_SHM_FORMAT_XRGB8888, false, { 0, 0, 3, 2 }, target, { 0, 0 }));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(target.pixel(x, y), rgb(x, y)) << x << "," << y;
}

TEST(WaylandScreencopyTest, UpsideDownCapturesAreTurnedAndBlueRedOrderSwapped)
{
    Surface inverted(3, 2, 0);
    ASSERT_TRUE(Capture().convert(WL_SHM_FORMAT_ARGB8888, true, { 0, 0, 3, 2 }, inverted, { 0, 0 }));
    // The target's top row comes from the capture's last row. The format has alpha here, yet the
    // 0x5A in the top byte must still come out as 0xFF.
    EXPECT_EQ(inverted.pixel(2, 0), rgb(2, 1));
    EXPECT_EQ(inverted.pixel(0, 1), rgb(0, 0));

    Surface swapped(3, 2, 0);
    ASSERT_TRUE(Capture().convert(WL_SHM_FORMAT_XBGR8888, false, { 0, 0, 3, 2 }, swapped, { 0, 0 }));
    // With red in the low byte, 0x5A020140 reads as red 0x40, green 0x01 and blue 0x02.
    EXPECT_EQ(swapped.pixel(2, 1), 0xFF400102u);
}

TEST(WaylandScreencopyTest, PartsOutsideTheCaptureOrTheTargetAreLeftAlone)
{
    Surface target(3, 3, 0x11111111u);
    // From (1, -1): the row above the capture is not there, and the third column falls off.
    ASSERT_TRUE(Capture().convert(WL_SHM_FORMAT_XRGB8888, false, { 1, -1, 3, 3 }, target, { 1, 0 }));
    EXPECT_EQ(target.pixel(1, 0), 0x11111111u);
    // Placing (1, -1) at (1, 0) puts capture pixel (x, y) at target (x, y + 1), so (1, 0) lands
    // here and (2, 1) at (2, 2). Column 0 lies left of the destination and keeps its fill.
    EXPECT_EQ(target.pixel(1, 1), rgb(1, 0));
    EXPECT_EQ(target.pixel(2, 2), rgb(2, 1));
    EXPECT_EQ(target.pixel(0, 1), 0x11111111u);
}

// The framebuffer is the output's mode as it is, and what the output shows is it turned back: the
// picture turned a quarter counter-clockwise into the framebuffer (wl_output's 90) shows the
// framebuffer's bottom-left pixel at its top-left, one turned half-way round its last pixel
// first, a mirrored one its rows the other way.
struct TurnCase {
    const char* name;
    int transform;
    int shownWidth, shownHeight;
    Pixel topLeft, topRight, bottomLeft; // as the output shows them
};

class WaylandScreencopyTurnTest : public ::testing::TestWithParam<TurnCase> { };

TEST_P(WaylandScreencopyTurnTest, CapturesComeOutAsTheOutputShowsThem)
{
    const TurnCase& turn = GetParam();
    Surface target(turn.shownWidth, turn.shownHeight, 0);
    ASSERT_TRUE(Capture().convert(WL_SHM_FORMAT_XRGB8888, false, target.rect(), target, { 0, 0 },
        { turn.transform, { turn.shownWidth, turn.shownHeight } }));
    EXPECT_EQ(target.pixel(0, 0), turn.topLeft);
    EXPECT_EQ(target.pixel(turn.shownWidth - 1, 0), turn.topRight);
    EXPECT_EQ(target.pixel(0, turn.shownHeight - 1), turn.bottomLeft);
}

INSTANTIATE_TEST_SUITE_P(Transforms, WaylandScreencopyTurnTest,
    ::testing::Values(TurnCase { "Normal", 0, 3, 2, rgb(0, 0), rgb(2, 0), rgb(0, 1) },
        TurnCase { "Quarter", 1, 2, 3, rgb(0, 1), rgb(0, 0), rgb(2, 1) },
        TurnCase { "Half", 2, 3, 2, rgb(2, 1), rgb(0, 1), rgb(2, 0) },
        TurnCase { "ThreeQuarters", 3, 2, 3, rgb(2, 0), rgb(2, 1), rgb(0, 0) },
        TurnCase { "Flipped", 4, 3, 2, rgb(2, 0), rgb(0, 0), rgb(2, 1) },
        TurnCase { "FlippedHalf", 6, 3, 2, rgb(0, 1), rgb(2, 1), rgb(0, 0) }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A monitor of more desktop pixels than its output has (another output's scale sets them) shows
// each output pixel as a block; turned and upside down at once, each lands where it is seen.
TEST(WaylandScreencopyTest, CapturesAreSampledToTheMonitorsDesktopPixels)
{
    Surface doubled(6, 4, 0);
    ASSERT_TRUE(Capture().convert(WL_SHM_FORMAT_XRGB8888, false, doubled.rect(), doubled, { 0, 0 }, { 0, { 6, 4 } }));
    EXPECT_EQ(doubled.pixel(1, 1), rgb(0, 0));
    EXPECT_EQ(doubled.pixel(2, 1), rgb(1, 0));
    EXPECT_EQ(doubled.pixel(5, 3), rgb(2, 1));

    Surface turned(4, 6, 0);
    ASSERT_TRUE(Capture().convert(WL_SHM_FORMAT_XRGB8888, true, { 2, 0, 2, 2 }, turned, { 0, 0 }, { 1, { 4, 6 } }));
    // The top-right block of what the output shows, from the framebuffer's first column, whose
    // rows come last first.
    EXPECT_EQ(turned.pixel(0, 0), rgb(0, 1));
    EXPECT_EQ(turned.pixel(1, 1), rgb(0, 1));
    EXPECT_EQ(turned.pixel(2, 0), 0u);
}

TEST(WaylandScreencopyTest, FormatsWeDoNotReadAreRefusedUntouched)
{
    Surface target(3, 2, 0x11111111u);
    EXPECT_FALSE(Capture().convert(WL_SHM_FORMAT_RGB565, false, { 0, 0, 3, 2 }, target, { 0, 0 }));
    // The fill must survive, since a refused conversion may not leave a half-written picture.
    EXPECT_EQ(target.pixel(0, 0), 0x11111111u);
}

} // namespace

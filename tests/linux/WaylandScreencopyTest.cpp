/*
 * Tests the conversion of raw captured bytes into opaque pixels on a surface. A tiny capture
 * encodes each pixel's position in its colour, so a wrong row, column or channel order shows in
 * the value itself. The cases cover row padding, upside-down captures, swapped colour order,
 * clipping at both capture and target, and refusal of a format.
 */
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
                // Pixel (2, 1) becomes 0x5A020140, stored below as the bytes 40 01 02 5A.
                const std::uint32_t word = 0x5A000000u | std::uint32_t(x) << 16 | std::uint32_t(y) << 8 | 0x40u;
                std::uint8_t* at = bytes.data() + y * kStride + x * 4;
                for (int b = 0; b < 4; ++b)
                    at[b] = std::uint8_t(word >> (8 * b)); // little-endian, as wl_shm defines it
            }
    }
    bool convert(std::uint32_t format, bool yInverted, ondessa::graphics::Rect from, Surface& target,
        ondessa::graphics::Point at) const
    {
        return WaylandScreencopy::convert(bytes.data(), kStride, format, yInverted, { 3, 2 }, from, target, at);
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

TEST(WaylandScreencopyTest, FormatsWeDoNotReadAreRefusedUntouched)
{
    Surface target(3, 2, 0x11111111u);
    EXPECT_FALSE(Capture().convert(WL_SHM_FORMAT_RGB565, false, { 0, 0, 3, 2 }, target, { 0, 0 }));
    // The fill must survive, since a refused conversion may not leave a half-written picture.
    EXPECT_EQ(target.pixel(0, 0), 0x11111111u);
}

} // namespace

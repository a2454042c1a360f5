// What a picture keeps of its pixels: the scaled copy a window paints, and the full size only
// while it is needed.

#include "platform/graphics/Picture.h"

#include <gtest/gtest.h>

namespace ondessa::graphics {
namespace {

// The factor 7 is odd, so up to a width of 256 no two columns share a red value even after it
// wraps (x = 37 gives 259, stored as 3), and a shifted picture cannot pass for the original.
Surface gradient(int width, int height)
{
    Surface pixels(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.setPixel(x, y, makePixel(std::uint8_t(x * 7), std::uint8_t(y * 5), std::uint8_t(x + y)));
    return pixels;
}

TEST(PictureMemory, AReloadablePictureLetsGoOfItsFullSizeOnceScaledAndMakesItAgainWhenAsked)
{
    const Surface original = gradient(40, 30);
    int reloads = 0;
    const Picture picture(original, 15, 12, [&] {
        ++reloads;
        return original;
    });

    const Surface expectedHalf = scaled(original, { 20, 15 });
    EXPECT_EQ(picture.scaledTo({ 20, 15 }), expectedHalf);
    EXPECT_EQ(picture.scaledTo({ 20, 15 }), expectedHalf);
    EXPECT_EQ(reloads, 0) << "the same size again is the kept copy";
    EXPECT_EQ(picture.pixelSize(), (Size { 40, 30 })) << "the size stays known without the pixels";
    // Twips are pixels times the factor given for that axis: 40 * 15 = 600 across and 30 * 12 =
    // 360 down.
    EXPECT_EQ(picture.widthTwips(), 600);
    EXPECT_EQ(picture.heightTwips(), 360);

    // This call causes the first reload. The full-size request after it has to use the pixels just
    // made, or the count would be 2.
    EXPECT_EQ(picture.pixels(), original);
    EXPECT_EQ(picture.scaledTo({ 40, 30 }), original) << "the full size is the pixels themselves";
    EXPECT_EQ(reloads, 1);

    // These two sizes may cost one reload between them, not one each.
    EXPECT_EQ(picture.scaledTo({ 10, 10 }), scaled(original, { 10, 10 }));
    EXPECT_EQ(picture.scaledTo({ 20, 15 }), expectedHalf) << "another size is scaled afresh";
    EXPECT_EQ(reloads, 2) << "decoded again once for the two new sizes";
}

TEST(PictureMemory, WithoutAWayToMakeThemAgainThePixelsStay)
{
    const Surface original = gradient(8, 6);
    const Picture picture(original, 15, 15);
    // Taken before the scaling, which must leave the data both pictures share intact.
    const Picture copy = picture;
    EXPECT_EQ(picture.scaledTo({ 4, 3 }), scaled(original, { 4, 3 }));
    EXPECT_EQ(copy.pixels(), original);
    EXPECT_TRUE(copy.sharesDataWith(picture));
}

} // namespace
} // namespace ondessa::graphics

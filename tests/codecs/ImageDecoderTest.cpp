/*
 * Follows pictures from their embedded block to decoded pixels and a size in twips, for both JPEG
 * and icon content. Embedded assets supply the good input and tiny hand-made blocks the bad; the
 * text of each error shows which stage refused it.
 */
#include "platform/codecs/ImageDecoder.h"

#include "assets/Assets.h"
#include "platform/codecs/IconFile.h"
#include "platform/codecs/PictureBlock.h"
#include "tests/codecs/TestFiles.h"

#include <gtest/gtest.h>

namespace ondessa::codecs {
namespace {

TEST(ImageDecoder, PictureSizeInTwipsComesFromTheScreenNotTheDensityField)
{
    // saver4 says 1200 dpi, saver5 300 dpi, saver0 72 dpi: none of it may matter.
    for (int index : { 0, 4, 5 }) {
        // The horizontal and vertical factors differ, so swapping them would show in the sizes.
        const auto picture = decodePictureBlock(assets::saverPictureBlock(index), 15.0f, 12.0f);
        ASSERT_TRUE(picture) << index << ": " << picture.error().message;
        const graphics::Size size = picture.value().pixelSize();
        EXPECT_FLOAT_EQ(picture.value().widthTwips(), float(size.width) * 15.0f);
        EXPECT_FLOAT_EQ(picture.value().heightTwips(), float(size.height) * 12.0f);
    }
    const auto tile = decodePictureBlock(assets::tilePictureBlock(), 15.0f, 15.0f);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile.value().pixelSize(), (graphics::Size { 59, 80 }));
    // 59 pixels * 15 twips = 885.
    EXPECT_FLOAT_EQ(tile.value().widthTwips(), 885.0f);
}

TEST(ImageDecoder, IconGivesItsLargest256ColourImage)
{
    const auto picture = decodePictureBlock(assets::iconBlock(), 15.0f, 15.0f);
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_EQ(picture.value().pixelSize(), (graphics::Size { 48, 48 }));
    const auto image = readPictureBlock(assets::iconBlock());
    // Image 2 is the 48x48 one with 8 bits per pixel. Decoding it directly gives the expected
    // pixels without going through the choice being tested.
    const auto expected = IconFile::parse(image.value()).value().decodeImage(2);
    EXPECT_EQ(picture.value().pixels(), expected.value());
}

TEST(ImageDecoder, ReportsTheFirstFailure)
{
    // Three bytes can't hold a block header, so the failure comes before any image is looked at.
    const testing::Bytes badBlock = { 1, 2, 3 };
    const auto noBlock = decodePictureBlock(badBlock, 15.0f, 15.0f);
    ASSERT_FALSE(noBlock);
    EXPECT_NE(noBlock.error().message.find("picture block"), std::string::npos);

    // The block itself is valid and its content starts like a JPEG, so the error must come from
    // that decoder.
    const auto truncated = decodePictureBlock(testing::makeBlock({ 0xFF, 0xD8, 0xFF, 0xE0, 0x00 }), 15.0f, 15.0f);
    ASSERT_FALSE(truncated);
    EXPECT_NE(truncated.error().message.find("JPEG"), std::string::npos) << truncated.error().message;

    // A correct icon header with an image count of 0.
    const auto badIcon = decodePictureBlock(testing::makeBlock({ 0, 0, 1, 0, 0, 0 }), 15.0f, 15.0f);
    ASSERT_FALSE(badIcon);
    EXPECT_NE(badIcon.error().message.find("icon"), std::string::npos) << badIcon.error().message;

    // Passed without a block around it, since decodeImage takes the bare image bytes.
    const testing::Bytes gif = { 'G', 'I', 'F', '8' };
    EXPECT_FALSE(decodeImage(gif));
}

} // namespace
} // namespace ondessa::codecs

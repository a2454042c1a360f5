/*
 * Checks how an image is taken out of its block: 12 header bytes, made up of a block length, a
 * signature and an image length of 4 bytes each, then the image. The block length must be the
 * image length plus 8, and the image must fill the rest of the block exactly. Embedded blocks must
 * pass, and edited copies of one tiny valid block must each fail with the message for their own
 * fault.
 */
#include "platform/codecs/PictureBlock.h"

#include "assets/Assets.h"
#include "tests/codecs/TestFiles.h"

#include <gtest/gtest.h>

namespace ondessa::codecs {
namespace {

using testing::Bytes;
using testing::makeBlock;
using testing::put32;

// Just the start and end markers: 4 bytes, giving a 16-byte block with lengths 12 and 4.
const Bytes kTinyJpeg = { 0xFF, 0xD8, 0xFF, 0xD9 };

TEST(PictureBlock, ReturnsTheImageOfEveryEmbeddedBlock)
{
    for (int i = 0; i < assets::kSaverPictureCount; ++i) {
        const auto block = assets::saverPictureBlock(i);
        const auto image = readPictureBlock(block);
        ASSERT_TRUE(image) << i << ": " << image.error().message;
        // The result points into the block and is no copy, so it is valid only as long as the
        // block's bytes are.
        EXPECT_EQ(image.value().data(), block.data() + 12);
        EXPECT_EQ(image.value().size() + 12, block.size());
        EXPECT_EQ(imageKindOf(image.value()), ImageKind::Jpeg);
    }
    EXPECT_TRUE(readPictureBlock(assets::tilePictureBlock()));
    const auto icon = readPictureBlock(assets::iconBlock());
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon.value().size(), 10134u);
    EXPECT_EQ(imageKindOf(icon.value()), ImageKind::Icon);
    // An index outside the range gives an empty block.
    EXPECT_TRUE(assets::saverPictureBlock(-1).empty());
    EXPECT_TRUE(assets::saverPictureBlock(9).empty());
}

TEST(PictureBlock, EmbeddedBlocksHoldTheCommittedFiles)
{
    const auto image = readPictureBlock(assets::saverPictureBlock(2));
    ASSERT_TRUE(image);
    EXPECT_EQ(Bytes(image.value().begin(), image.value().end()), testing::readAsset("saver2.jpg"));
}

struct MalformedBlock {
    const char* name;
    Bytes block;
    const char* error;
};

Bytes withField(Bytes block, std::size_t at, std::uint32_t value)
{
    put32(block, at, value);
    return block;
}

Bytes appended(Bytes block, std::uint8_t byte)
{
    block.push_back(byte);
    return block;
}

TEST(PictureBlock, RejectsMalformedBlocksWithTheirOwnMessages)
{
    const Bytes good = makeBlock(kTinyJpeg);
    Bytes badSignature = good;
    // Byte 5 lies within the signature, at bytes 4 to 7.
    badSignature[5] = 0x75;
    Bytes truncated = good;
    truncated.pop_back();
    // Changing both lengths together gets past the comparison between them: 13 and 5 agree, but 12
    // + 5 is more than the 16 bytes present. In the wrapping row 0xFFFFFFFB + 8 is 3 in 32 bits,
    // so a 32-bit sum would wrongly match the stored 3.
    const MalformedBlock cases[] = {
        { "empty", {}, "shorter than its 12-byte header" },
        { "header cut short", Bytes(good.begin(), good.begin() + 11), "shorter than its 12-byte header" },
        { "bad signature", badSignature, "bad signature" },
        { "block length one short", withField(good, 0, 11), "does not equal image length" },
        { "block length one long", withField(good, 0, 13), "does not equal image length" },
        { "both lengths one long", withField(withField(good, 0, 13), 8, 5), "runs past" },
        { "both lengths one short", withField(withField(good, 0, 11), 8, 3), "1 stray bytes" },
        { "image cut short", truncated, "runs past" },
        { "stray byte after the image", appended(good, 0), "1 stray bytes" },
        { "huge image length", withField(withField(good, 0, 0xFFFFFFFFu), 8, 0xFFFFFFF7u), "runs past" },
        { "image length wraps", withField(withField(good, 0, 3), 8, 0xFFFFFFFBu), "does not equal image length" },
        { "no image", makeBlock({}), "holds no image" },
        { "unknown kind", makeBlock({ 'G', 'I', 'F', '8', '9', 'a' }), "neither a JPEG nor an icon" },
        { "bitmap", makeBlock({ 'B', 'M', 0, 0 }), "neither a JPEG nor an icon" },
    };
    for (const MalformedBlock& c : cases) {
        const auto result = readPictureBlock(c.block);
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.error().message.find(c.error), std::string::npos) << c.name << ": " << result.error().message;
    }
    // The unedited block passes, so the failures above come from the edits.
    EXPECT_TRUE(readPictureBlock(good));
}

} // namespace
} // namespace ondessa::codecs

/*
 * Checks decodeJpeg on the program's own pictures, first for size and opacity, then pixel by pixel
 * against djpeg's output, and last on damaged input. The damaged files are mostly made from the
 * same pictures, by cutting them short, overwriting part of them or rewriting the size in the
 * frame header. A file that ends early must be an error, though libjpeg itself can carry on with a
 * partial picture.
 */
#include "platform/codecs/JpegDecoder.h"

#include "tests/codecs/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace ondessa::codecs {
namespace {

using testing::Bytes;
using testing::readAsset;

struct AssetSize {
    const char* file;
    int width;
    int height;
};

// Serves both the size test and the djpeg comparison, so a picture added here is covered by both.
const AssetSize kAssets[] = {
    { "saver0.jpg", 337, 458 }, { "saver1.jpg", 296, 446 }, { "saver2.jpg", 292, 413 }, { "saver3.jpg", 260, 348 },
    { "saver4.jpg", 306, 467 }, { "saver5.jpg", 359, 483 }, { "saver6.jpg", 338, 450 }, { "saver7.jpg", 300, 450 },
    { "saver8.jpg", 299, 490 }, { "tile.jpg", 59, 80 },
};

TEST(JpegDecoder, DecodesEveryAssetToItsSizeWithOpaquePixels)
{
    for (const AssetSize& asset : kAssets) {
        const auto surface = decodeJpeg(readAsset(asset.file));
        ASSERT_TRUE(surface) << asset.file << ": " << surface.error().message;
        EXPECT_EQ(surface.value().width(), asset.width) << asset.file;
        EXPECT_EQ(surface.value().height(), asset.height) << asset.file;
        // Collected in one flag so that a bad picture reports one failure instead of one for each
        // pixel.
        bool allOpaque = true;
        for (int y = 0; y < asset.height; ++y)
            for (int x = 0; x < asset.width; ++x)
                allOpaque = allOpaque && graphics::alphaOf(surface.value().pixel(x, y)) == 0xFF;
        EXPECT_TRUE(allOpaque) << asset.file;
    }
}

// djpeg's decode of the same file, written as PPM at build time by the build machine's libjpeg-turbo;
// empty when djpeg is missing or the file is unreadable.
Bytes referenceDecode(const std::string& file, int& width, int& height)
{
    std::ifstream in(std::string(ONDESSA_JPEG_REFERENCE_DIR) + "/" + file + ".ppm", std::ios::binary);
    std::string magic;
    int maxValue = 0;
    // Exactly one newline separates the header from the pixels. Reading it here leaves the stream
    // at the first red byte; the iterators below then take every byte, including those that look
    // like whitespace.
    if (!(in >> magic >> width >> height >> maxValue) || magic != "P6" || maxValue != 255 || in.get() != '\n')
        return {};
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class JpegReference : public ::testing::TestWithParam<AssetSize> { };

// An independent decode by the djpeg tool must agree with ours to the bit: the same pixels on
// every system (the Windows build links libjpeg-turbo built from the Linux one's sources). The
// progressive picture and the 4:2:0 one take libjpeg paths the baseline 4:4:4 pictures don't.
TEST_P(JpegReference, MatchesDjpegExactly)
{
    // An empty directory name stands for no reference pictures, which skips the test instead of
    // failing it.
    if (std::string(ONDESSA_JPEG_REFERENCE_DIR).empty())
        GTEST_SKIP() << "djpeg is not installed";
    const char* file = GetParam().file;
    int width = 0;
    int height = 0;
    const Bytes reference = referenceDecode(file, width, height);
    // Three bytes per pixel without row padding; this check keeps the indexing below in range. If
    // the file can't be opened, both sides are 0 and the width check further down fails instead.
    ASSERT_EQ(reference.size(), std::size_t(width) * std::size_t(height) * 3) << file;
    const auto surface = decodeJpeg(readAsset(file));
    ASSERT_TRUE(surface);
    ASSERT_EQ(surface.value().width(), width);
    ASSERT_EQ(surface.value().height(), height);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const graphics::Pixel p = surface.value().pixel(x, y);
            const std::uint8_t* r = &reference[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
            // Adds 1 for a pixel whether one channel differs or all three, so the total counts
            // pixels.
            differing += graphics::redOf(p) != r[0] || graphics::greenOf(p) != r[1] || graphics::blueOf(p) != r[2];
        }
    }
    EXPECT_EQ(differing, 0) << file;
}

INSTANTIATE_TEST_SUITE_P(Assets, JpegReference, ::testing::ValuesIn(kAssets),
    [](const ::testing::TestParamInfo<AssetSize>& parameter) {
        // Test names may hold only letters, digits and underscores, so saver0.jpg becomes
        // saver0_jpg.
        std::string name = parameter.param.file;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// Offset of the frame header's height field in `jpeg`.
std::size_t frameSizeOffset(const Bytes& jpeg)
{
    // Skips the two-byte start marker FF D8. From there `at` stands on the FF of a segment's
    // marker at each turn of the loop.
    std::size_t at = 2;
    while (at + 4 < jpeg.size() && jpeg[at] == 0xFF) {
        const int marker = jpeg[at + 1];
        // C0 starts a baseline frame and C2 a progressive one. The height follows the marker (2
        // bytes), the segment length (2) and the sample precision (1), hence 5.
        if (marker == 0xC0 || marker == 0xC2)
            return at + 5;
        // The big-endian length counts its own two bytes but not the marker: a length of 16 moves
        // on by 18.
        at += 2 + std::size_t(jpeg[at + 2] << 8 | jpeg[at + 3]);
    }
    // Zero can't be a real offset, as the search starts at 2, so it means no frame header was
    // found.
    return 0;
}

Bytes withFrameSize(Bytes jpeg, unsigned width, unsigned height)
{
    // `jpeg` must have a frame header; with offset 0 the writes would land on the start marker.
    // The height is stored before the width.
    const std::size_t at = frameSizeOffset(jpeg);
    jpeg[at] = std::uint8_t(height >> 8);
    jpeg[at + 1] = std::uint8_t(height);
    jpeg[at + 2] = std::uint8_t(width >> 8);
    jpeg[at + 3] = std::uint8_t(width);
    return jpeg;
}

Bytes cut(const Bytes& bytes, std::size_t length)
{
    // `length` must not exceed the size of `bytes`.
    return Bytes(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
}

struct MalformedJpeg {
    const char* name;
    Bytes bytes;
    const char* error;
};

TEST(JpegDecoder, RejectsDamagedFilesWithAnError)
{
    const Bytes baseline = readAsset("saver0.jpg");
    const Bytes progressive = readAsset("saver2.jpg");
    const Bytes subsampled = readAsset("saver8.jpg");
    // Makes sure the size edits in the table below hit the frame header.
    ASSERT_NE(frameSizeOffset(baseline), 0u);
    // The filler after the start marker is computed, not random, so each run sees the same bytes.
    Bytes garbage = { 0xFF, 0xD8 };
    for (int i = 0; i < 200; ++i)
        garbage.push_back(std::uint8_t(i * 37 + 11));
    Bytes corruptScan = baseline;
    for (std::size_t i = corruptScan.size() / 2; i < corruptScan.size() / 2 + 64; ++i)
        corruptScan[i] = 0xFF;
    // Where only "JPEG:" is expected, the test asks for a reported error and leaves its wording
    // open. 16385 is one past the largest side, while 16000 x 16000 has both sides in range and
    // must fail on its 256 million pixels.
    const MalformedJpeg cases[] = {
        { "empty", {}, "does not begin with FF D8" },
        { "not a JPEG", { 'G', 'I', 'F', '8', '9', 'a' }, "does not begin with FF D8" },
        { "only SOI and EOI", { 0xFF, 0xD8, 0xFF, 0xD9 }, "JPEG:" },
        { "garbage after SOI", garbage, "JPEG:" },
        { "cut inside the headers", cut(baseline, 300), "JPEG:" },
        { "baseline cut in the scan", cut(baseline, baseline.size() / 2), "Premature end" },
        { "baseline without EOI", cut(baseline, baseline.size() - 2), "Premature end" },
        { "progressive cut between scans", cut(progressive, progressive.size() * 3 / 4), "Premature end" },
        { "4:2:0 cut in the scan", cut(subsampled, subsampled.size() / 3), "Premature end" },
        { "run of FF bytes in the scan", corruptScan, "JPEG:" },
        { "width too large", withFrameSize(baseline, 16385, 100), "outside 1..16384" },
        { "height too large", withFrameSize(baseline, 100, 60000), "outside 1..16384" },
        { "too many pixels", withFrameSize(baseline, 16000, 16000), "too many pixels" },
        { "zero width", withFrameSize(baseline, 0, 100), "JPEG:" },
    };
    for (const MalformedJpeg& c : cases) {
        const auto result = decodeJpeg(c.bytes);
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.error().message.find(c.error), std::string::npos) << c.name << ": " << result.error().message;
    }
}

TEST(JpegDecoder, IgnoresBytesAfterTheEndOfImage)
{
    Bytes padded = readAsset("tile.jpg");
    // Extra bytes after a complete picture are accepted, unlike missing ones at its end.
    padded.insert(padded.end(), { 0x00, 0x01, 0x02 });
    EXPECT_TRUE(decodeJpeg(padded));
}

} // namespace
} // namespace ondessa::codecs

// The facts the program's pictures must have, checked by walking their JPEG markers.

#include "assets/Assets.h"
#include "assets/ProductInfo.h"

#include "AssetFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace ondessa::assets {
namespace {


// The body leaves out the marker and the two length bytes, so offsets into it start at the
// segment's own first field. An EOI entry has an empty body.
struct Segment {
    int marker;
    Bytes body;
};

// The marker segments in file order; entropy-coded data (and the RSTn markers in it) skipped.
std::vector<Segment> walkMarkers(const Bytes& jpeg, std::string& problem)
{
    std::vector<Segment> segments;
    // Four bytes is the least that can hold SOI and EOI, and the check makes the two reads after
    // it valid.
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) {
        problem = "no SOI";
        return segments;
    }
    std::size_t at = 2;
    while (at + 1 < jpeg.size()) {
        if (jpeg[at] != 0xFF) {
            problem = "expected a marker at " + std::to_string(at);
            return segments;
        }
        const int marker = jpeg[at + 1];
        // EOI carries no length field, so it has to be handled before a length is read. It is
        // recorded even when bytes follow it, and the caller learns of those through the problem
        // text.
        if (marker == 0xD9) {
            segments.push_back({ marker, {} });
            if (at + 2 != jpeg.size())
                problem = "bytes after EOI";
            return segments;
        }
        if (at + 4 > jpeg.size()) {
            problem = "segment header cut short";
            return segments;
        }
        // The big-endian length counts its own two bytes but not the marker. A DRI segment with
        // length 4 therefore has a body of 2 bytes and moves the position on by 6. A length below
        // 2 could not even cover itself and is refused.
        const std::size_t length = std::size_t(jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (length < 2 || at + 2 + length > jpeg.size()) {
            problem = "segment runs past the end";
            return segments;
        }
        segments.push_back({ marker, Bytes(jpeg.begin() + std::ptrdiff_t(at + 4), jpeg.begin() + std::ptrdiff_t(at + 2 + length)) });
        at += 2 + length;
        if (marker == 0xDA) {
            // After a scan header come coded bytes with no length, so the end is found by
            // searching. FF 00 is a stuffed data byte and FF D0 to FF D7 are restart markers; any
            // other FF pair ends the scan. With no such pair the search stops at the last byte and
            // the walk falls through to the missing EOI report.
            while (at + 1 < jpeg.size()
                && !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7)))
                ++at;
        }
    }
    problem = "no EOI";
    return segments;
}

// One row of expectations for one picture; the test below is run once for each.
struct Facts {
    const char* file;
    int width;
    int height;
    // Chooses the frame marker, C2 or C0, and also the number of scans expected, 7 or 1.
    bool progressive;
    bool subsampled; // 4:2:0, otherwise 4:4:4
    int jfifMinor;
    int dpi;
    int restartInterval; // 0: no DRI segment
    bool extraSegments; // APP13, COM and APP14 before the frame
};

const Facts kFacts[] = {
    { "saver0.jpg", 337, 458, false, false, 2, 72, 43, true },
    { "saver1.jpg", 296, 446, false, false, 2, 72, 37, true },
    { "saver2.jpg", 292, 413, true, false, 2, 72, 0, true },
    { "saver3.jpg", 260, 348, false, false, 2, 72, 33, true },
    { "saver4.jpg", 306, 467, false, false, 2, 1200, 39, true },
    { "saver5.jpg", 359, 483, false, false, 2, 300, 45, true },
    { "saver6.jpg", 338, 450, false, false, 2, 72, 43, true },
    { "saver7.jpg", 300, 450, false, false, 2, 72, 38, true },
    { "saver8.jpg", 299, 490, false, true, 1, 300, 0, false },
    { "tile.jpg", 59, 80, false, false, 2, 72, 8, true },
};

class JpegFacts : public ::testing::TestWithParam<Facts> { };

TEST_P(JpegFacts, MarkersSayWhatThePictureMustBe)
{
    const Facts& facts = GetParam();
    std::string problem;
    const std::vector<Segment> segments = walkMarkers(readAsset(facts.file), problem);
    // The walk must have succeeded before anything is indexed: an empty problem means EOI was
    // reached, so the list has at least one segment.
    ASSERT_TRUE(problem.empty()) << problem;

    std::map<int, int> counts;
    // Stays 0 if no frame is found. The marker check that follows then fails on the first segment,
    // before its body is read as a frame.
    std::size_t frameIndex = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        ++counts[segments[i].marker];
        if (segments[i].marker == 0xC0 || segments[i].marker == 0xC2)
            frameIndex = i;
    }
    const Segment& frame = segments[frameIndex];
    ASSERT_EQ(frame.marker, facts.progressive ? 0xC2 : 0xC0);
    EXPECT_EQ(counts[0xC0] + counts[0xC1] + counts[0xC2], 1);
    EXPECT_EQ(frame.body[0], 8); // bits per sample
    // The frame body holds the sample size, height and width as big-endian pairs, the component
    // count, then three bytes per component: id, sampling factors, table number. That puts the
    // sampling bytes at 7, 10 and 13. 0x22 means twice the chroma density both ways, 0x11 the same
    // density.
    EXPECT_EQ(frame.body[1] << 8 | frame.body[2], facts.height);
    EXPECT_EQ(frame.body[3] << 8 | frame.body[4], facts.width);
    ASSERT_EQ(frame.body[5], 3);
    EXPECT_EQ(frame.body[7], facts.subsampled ? 0x22 : 0x11);
    EXPECT_EQ(frame.body[10], 0x11);
    EXPECT_EQ(frame.body[13], 0x11);
    EXPECT_EQ(counts[0xDA], facts.progressive ? 7 : 1);

    // JFIF first, after SOI.
    const Segment& jfif = segments[0];
    ASSERT_EQ(jfif.marker, 0xE0);
    ASSERT_GE(jfif.body.size(), 12u);
    // The explicit length of 5 keeps the closing NUL in the expected text; without it the string
    // would stop at four characters.
    EXPECT_EQ(std::string(jfif.body.begin(), jfif.body.begin() + 5), std::string("JFIF\0", 5));
    EXPECT_EQ(jfif.body[5], 1);
    EXPECT_EQ(jfif.body[6], facts.jfifMinor);
    EXPECT_EQ(jfif.body[7], 1); // dots per inch
    EXPECT_EQ(jfif.body[8] << 8 | jfif.body[9], facts.dpi);
    EXPECT_EQ(jfif.body[10] << 8 | jfif.body[11], facts.dpi);

    // The interval check assumes MCUs 8 pixels wide, which holds for 4:4:4. A width of 337 gives
    // (337 + 7) / 8 = 43. The one subsampled row has interval 0 and so takes the other branch.
    if (facts.restartInterval) {
        ASSERT_EQ(counts[0xDD], 1);
        for (const Segment& s : segments) {
            if (s.marker == 0xDD) {
                EXPECT_EQ(s.body[0] << 8 | s.body[1], facts.restartInterval);
            }
        }
        // One MCU row per interval.
        EXPECT_EQ(facts.restartInterval, (facts.width + 7) / 8);
    } else {
        EXPECT_EQ(counts[0xDD], 0);
    }

    if (facts.extraSegments) {
        int photoshop = 0;
        int comment = 0;
        int adobe = 0;
        // Stops at the frame, so a segment of these kinds placed after it is not counted and the
        // totals below come out short.
        for (std::size_t i = 0; i < frameIndex; ++i) {
            photoshop += segments[i].marker == 0xED;
            comment += segments[i].marker == 0xFE;
            if (segments[i].marker == 0xEE) {
                ++adobe;
                EXPECT_EQ(std::string(segments[i].body.begin(), segments[i].body.begin() + 5), "Adobe");
            }
        }
        EXPECT_EQ(photoshop, 1);
        EXPECT_EQ(comment, 1);
        EXPECT_EQ(adobe, 1);
    } else {
        // Nothing but JFIF, two quantisation tables and four Huffman tables around the frame.
        const std::map<int, int> expected = { { 0xE0, 1 }, { 0xDB, 2 }, { 0xC4, 4 }, { 0xC0, 1 }, { 0xDA, 1 }, { 0xD9, 1 } };
        // Looking up a marker with counts[...] inserts it with a zero, as the checks above did for
        // C1, C2 and DD. Those entries must go before the whole map is compared.
        std::erase_if(counts, [](const auto& count) { return count.second == 0; });
        EXPECT_EQ(counts, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Assets, JpegFacts, ::testing::ValuesIn(kFacts),
    [](const ::testing::TestParamInfo<Facts>& parameter) {
        // Test names may not contain a dot, so the extension is cut off: saver0.jpg runs as
        // saver0.
        std::string name = parameter.param.file;
        return name.substr(0, name.find('.'));
    });

TEST(Assets, EmbeddedBlocksWrapTheCommittedFiles)
{
    // Each embedded block carries 12 bytes ahead of the file's own; the rest must equal the
    // committed file byte for byte.
    auto imageOf = [](std::span<const std::uint8_t> block) { return Bytes(block.begin() + 12, block.end()); };
    for (int i = 0; i < kSaverPictureCount; ++i)
        EXPECT_EQ(imageOf(saverPictureBlock(i)), readAsset("saver" + std::to_string(i) + ".jpg")) << i;
    EXPECT_EQ(imageOf(tilePictureBlock()), readAsset("tile.jpg"));
    EXPECT_EQ(imageOf(iconBlock()), readAsset("ondessa.ico"));
}

TEST(Assets, ProductTexts)
{
    EXPECT_EQ(kMakerWebAddress, "http://www.holvenar.example/hi/quillet");
    EXPECT_EQ(kFileDescription, "Ondessa  ScreenSaver by Holvenar");
    EXPECT_EQ(kOriginalFilename, std::string(kInternalName) + ".scr");
}

} // namespace
} // namespace ondessa::assets

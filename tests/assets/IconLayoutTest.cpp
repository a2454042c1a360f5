// The icon file's exact layout, and the per-image resources the .rc script takes from it.

#include "AssetFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ondessa::assets {
namespace {


// Does no bounds check, so the tests assert the size of the whole file before they read fields
// from it.
unsigned read16(const Bytes& b, std::size_t at) { return unsigned(b[at] | b[at + 1] << 8); }
std::uint32_t read32(const Bytes& b, std::size_t at) { return read16(b, at) | std::uint32_t(read16(b, at + 2)) << 16; }

// What the directory should say of one image; the offset counts from the start of the icon file.
struct Image {
    unsigned size;
    unsigned bits;
    std::uint32_t bytes;
    std::uint32_t offset;
};

// The images lie end to end in this order. The first starts at 102, after the 6-byte header and
// six 16-byte entries, and the next at 102 + 1384 = 1486.
const Image kImages[] = {
    { 16, 8, 1384, 102 }, { 32, 8, 2216, 1486 }, { 48, 8, 3752, 3702 },
    { 48, 4, 1640, 7454 }, { 32, 4, 744, 9094 }, { 16, 4, 296, 9838 },
};

TEST(IconLayout, HeaderDirectoryAndImagesFieldByField)
{
    const Bytes icon = readAsset("ondessa.ico");
    ASSERT_EQ(icon.size(), 10134u);
    EXPECT_EQ(read16(icon, 0), 0u);
    EXPECT_EQ(read16(icon, 2), 1u);
    ASSERT_EQ(read16(icon, 4), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const Image& expected = kImages[i];
        const std::size_t entry = 6 + 16 * i;
        SCOPED_TRACE("image " + std::to_string(i + 1));
        EXPECT_EQ(icon[entry], expected.size);
        EXPECT_EQ(icon[entry + 1], expected.size);
        // The colour count is a single byte, so 256 colours are written as 0.
        EXPECT_EQ(icon[entry + 2], expected.bits == 8 ? 0 : 16);
        EXPECT_EQ(icon[entry + 3], 0);
        EXPECT_EQ(read16(icon, entry + 4), 0u); // planes
        EXPECT_EQ(read16(icon, entry + 6), 0u); // bit count
        EXPECT_EQ(read32(icon, entry + 8), expected.bytes);
        ASSERT_EQ(read32(icon, entry + 12), expected.offset);

        const std::size_t dib = expected.offset;
        EXPECT_EQ(read32(icon, dib), 40u);
        EXPECT_EQ(read32(icon, dib + 4), expected.size);
        // The height in the bitmap header covers the colour rows and the mask rows together, hence
        // twice the image's height.
        EXPECT_EQ(read32(icon, dib + 8), expected.size * 2);
        EXPECT_EQ(read16(icon, dib + 12), 1u);
        EXPECT_EQ(read16(icon, dib + 14), expected.bits);
        EXPECT_EQ(read32(icon, dib + 16), 0u); // uncompressed
        EXPECT_EQ(read32(icon, dib + 32), 0u); // full palette
        // Four bytes for each of 2^bits colours: 1024 bytes at 8 bits, 64 at 4 bits.
        const std::uint32_t palette = 4u << expected.bits;
        // Rows are padded to whole 32-bit words. For the 16-pixel, 4-bit image a colour row takes
        // 8 bytes and a mask row 4, so the total is 40 + 64 + 12 * 16 = 296, as in the table.
        const std::uint32_t colourRow = (expected.size * expected.bits + 31) / 32 * 4;
        const std::uint32_t maskRow = (expected.size + 31) / 32 * 4;
        EXPECT_EQ(40 + palette + (colourRow + maskRow) * expected.size, expected.bytes);
    }
    // The last image must end exactly where the file does: 9838 + 296 = 10134.
    EXPECT_EQ(kImages[5].offset + kImages[5].bytes, 10134u);
}

TEST(IconLayout, ResourceFilesMatchTheIcon)
{
    const Bytes icon = readAsset("ondessa.ico");
    const Bytes group = readAsset("icon/group1.bin");
    ASSERT_EQ(group.size(), 6u + 14u * 6u);
    EXPECT_EQ(read16(group, 0), 0u);
    EXPECT_EQ(read16(group, 2), 1u);
    EXPECT_EQ(read16(group, 4), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const Image& expected = kImages[i];
        const unsigned id = 30001 + unsigned(i);
        SCOPED_TRACE("resource " + std::to_string(id));
        const Bytes image = readAsset("icon/" + std::to_string(id) + ".bin");
        EXPECT_EQ(image, Bytes(icon.begin() + expected.offset, icon.begin() + expected.offset + expected.bytes));
        // A group entry is 14 bytes, not 16, because it ends in a 16-bit resource id where the
        // icon file has a 32-bit offset.
        const std::size_t entry = 6 + 14 * i;
        EXPECT_EQ(group[entry], expected.size);
        EXPECT_EQ(group[entry + 1], expected.size);
        EXPECT_EQ(group[entry + 2], expected.bits == 8 ? 0 : 16);
        // The group states planes and bit count, which the icon file's own directory leaves at 0.
        EXPECT_EQ(read16(group, entry + 4), 1u);
        EXPECT_EQ(read16(group, entry + 6), expected.bits);
        EXPECT_EQ(read32(group, entry + 8), expected.bytes);
        EXPECT_EQ(read16(group, entry + 12), id);
    }
}

} // namespace
} // namespace ondessa::assets

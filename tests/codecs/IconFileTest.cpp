/*
 * Builds small icon files byte by byte and checks that they decode to the pixels they were made
 * from, or fail with a given message. Data runs from makeIcon through IconFile::parse to
 * decodeImage, and the failures are split the same way: a bad header or directory must stop parse,
 * while a bad bitmap must pass parse and stop decodeImage. The program's own icon adds what a
 * one-image file can't show, the choice between several sizes and depths.
 */
#include "platform/codecs/IconFile.h"

#include "tests/codecs/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ondessa::codecs {
namespace {

using testing::Bytes;
using testing::put16;
using testing::put32;
using testing::readAsset;

struct Colour {
    std::uint8_t r, g, b;
};

// A one-image icon file built by hand: `pixels` are palette indices (or ignored for 24-bit,
// where the palette colours are written straight), row-major and top-down; `masked` marks
// transparent pixels.
Bytes makeIcon(int width, int height, int bitsPerPixel, const std::vector<Colour>& palette,
    const std::vector<int>& pixels, const std::vector<bool>& masked)
{
    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes.
    const std::size_t colourRow = std::size_t((width * bitsPerPixel + 31) / 32) * 4;
    const std::size_t maskRow = std::size_t((width + 31) / 32) * 4;
    // Palette entries take 4 bytes each; 24-bit pixels carry their own colour, so no palette is
    // stored.
    const std::size_t paletteBytes = bitsPerPixel <= 8 ? palette.size() * 4 : 0;
    // Starting from zeros matters: the pixel and mask bits below are only ever OR-ed in, and a
    // mask bit left at 0 means opaque.
    Bytes dib(40 + paletteBytes + (colourRow + maskRow) * std::size_t(height), 0);
    put32(dib, 0, 40);
    put32(dib, 4, std::uint32_t(width));
    // The header's height counts the colour rows and the mask rows together, hence twice the
    // picture's height.
    put32(dib, 8, std::uint32_t(height * 2));
    put16(dib, 12, 1);
    put16(dib, 14, unsigned(bitsPerPixel));
    // The stored colour count lets a palette be shorter than the depth allows, such as 2 colours
    // at 4 bits.
    put32(dib, 32, bitsPerPixel <= 8 ? std::uint32_t(palette.size()) : 0);
    for (std::size_t i = 0; i < paletteBytes / 4; ++i) {
        // Colours are stored blue first; the fourth byte of an entry stays 0.
        dib[40 + i * 4] = palette[i].b;
        dib[41 + i * 4] = palette[i].g;
        dib[42 + i * 4] = palette[i].r;
    }
    const std::size_t colourAt = 40 + paletteBytes;
    const std::size_t maskAt = colourAt + colourRow * std::size_t(height);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up: in a picture 2 high, y = 0 goes to stored row 1.
        const std::size_t row = std::size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y * width + x);
            const auto column = std::size_t(x);
            if (bitsPerPixel == 24) {
                const Colour c = palette[std::size_t(pixels[i])];
                dib[colourAt + row * colourRow + column * 3] = c.b;
                dib[colourAt + row * colourRow + column * 3 + 1] = c.g;
                dib[colourAt + row * colourRow + column * 3 + 2] = c.r;
            } else {
                const std::size_t bit = column * std::size_t(bitsPerPixel);
                // The leftmost pixel takes the highest bits. At 4 bits, column 0 shifts by 8 - 4 -
                // 0 = 4 and column 1 by 8 - 4 - 4 = 0, so both share one byte, which is why the
                // value is OR-ed in.
                dib[colourAt + row * colourRow + bit / 8]
                    |= std::uint8_t(pixels[i] << (8 - bitsPerPixel - int(bit % 8)));
            }
            // A set bit means transparent, again highest bit first: column 2 sets 0x20.
            if (masked[i])
                dib[maskAt + row * maskRow + column / 8] |= std::uint8_t(0x80 >> (column % 8));
        }
    }
    // The 22 bytes are a 6-byte file header and one 16-byte directory entry.
    Bytes file(22 + dib.size(), 0);
    put16(file, 2, 1);
    put16(file, 4, 1);
    // The directory holds each side in a single byte, so pictures made here must stay below 256
    // pixels a side.
    file[6] = std::uint8_t(width);
    file[7] = std::uint8_t(height);
    put32(file, 14, std::uint32_t(dib.size()));
    // The image begins right after the directory, at byte 22.
    put32(file, 18, 22);
    std::copy(dib.begin(), dib.end(), file.begin() + 22);
    return file;
}

const std::vector<Colour> kPalette = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };

class IconDepth : public ::testing::TestWithParam<int> { };

// Bit order within a byte, bottom-up rows and the mask all show in a 3x2 picture.
TEST_P(IconDepth, DecodesPaletteColoursRowsAndMask)
{
    const int bits = GetParam();
    // One bit can only pick palette entries 0 and 1, so this depth gets its own picture. Neither
    // picture is the same upside down or mirrored, so a wrong row or bit order shows.
    const std::vector<int> pixels = bits == 1 ? std::vector<int> { 1, 0, 1, 0, 1, 1 } : std::vector<int> { 1, 2, 3, 3, 2, 1 };
    const std::vector<bool> masked = { false, false, true, false, false, false };
    const std::vector<Colour> palette(kPalette.begin(), kPalette.begin() + (bits == 1 ? 2 : 4));
    const auto icon = IconFile::parse(makeIcon(3, 2, bits, palette, pixels, masked));
    ASSERT_TRUE(icon) << icon.error().message;
    EXPECT_EQ(icon.value().colourDepth(0), bits);
    const auto surface = icon.value().decodeImage(0);
    ASSERT_TRUE(surface) << surface.error().message;
    ASSERT_EQ(surface.value().size(), (graphics::Size { 3, 2 }));
    for (int i = 0; i < 6; ++i) {
        const int x = i % 3;
        const int y = i / 3;
        const Colour c = kPalette[std::size_t(pixels[std::size_t(i)])];
        // A masked pixel must come out as 0 in all its channels, not just with its alpha cleared.
        const graphics::Pixel expected = masked[std::size_t(i)] ? 0u : graphics::makePixel(c.r, c.g, c.b);
        EXPECT_EQ(surface.value().pixel(x, y), expected) << "bits " << bits << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, IconDepth, ::testing::Values(1, 4, 8, 24));

TEST(IconFile, ReadsTheProgramIcon)
{
    const auto icon = IconFile::parse(readAsset("ondessa.ico"));
    ASSERT_TRUE(icon) << icon.error().message;
    const IconFile& file = icon.value();
    ASSERT_EQ(file.imageCount(), 6u);
    // Listed in file order: images 1 and 4 are both 32x32, and images 2 and 3 both 48x48,
    // differing only in depth.
    const int depths[] = { 8, 8, 8, 4, 4, 4 };
    const int sizes[] = { 16, 32, 48, 48, 32, 16 };
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(file.colourDepth(i), depths[i]);
        const auto surface = file.decodeImage(i);
        ASSERT_TRUE(surface) << surface.error().message;
        const int size = sizes[i];
        EXPECT_EQ(surface.value().size(), (graphics::Size { size, size }));
        // Transparent outside the frame's rounded corners, opaque in the middle.
        EXPECT_EQ(surface.value().pixel(0, 0), 0u);
        EXPECT_EQ(graphics::alphaOf(surface.value().pixel(size / 2, size / 2)), 0xFF);
    }
    EXPECT_EQ(file.largestImageOfDepth(8), 2u);
    EXPECT_EQ(file.largestImageOfDepth(4), 3u);
    // No image has 32 bits per pixel, so there is no index to return.
    EXPECT_FALSE(file.largestImageOfDepth(32));
    // No image is 30 pixels wide; the 32-pixel one is expected rather than the 16-pixel one.
    const auto best = file.decodeBestImage(30);
    ASSERT_TRUE(best);
    EXPECT_EQ(best.value().width(), 32);
    // The 256-colour and 16-colour 32x32 images differ; the 256-colour one is preferred.
    EXPECT_EQ(best.value(), file.decodeImage(1).value());
    // One past the last index has to be an error.
    EXPECT_FALSE(file.decodeImage(6));
}

// `error` is a fragment looked for in the message, so the rest of the wording may change freely.
struct MalformedIcon {
    const char* name;
    Bytes bytes;
    const char* error;
};

TEST(IconFile, RejectsMalformedFiles)
{
    // This file is 94 bytes: 22 before the bitmap, then 40 for its header, 16 for the palette and
    // 2 * (4 + 4) for the rows. The edits below rely on these offsets.
    const Bytes good = makeIcon(3, 2, 4, kPalette, { 1, 2, 3, 3, 2, 1 }, std::vector<bool>(6, false));
    // Changes one field in a fresh copy, so cases don't affect each other. Pass `width` 2 for
    // 16-bit fields; a 4-byte write would also overwrite the field after it.
    auto edited = [&](std::size_t at, std::uint32_t value, int width = 4) {
        Bytes bytes = good;
        if (width == 4)
            put32(bytes, at, value);
        else
            put16(bytes, at, unsigned(value));
        return bytes;
    };
    const std::size_t dib = 22;
    // Each of these must already fail in parse. The overflow rows guard against 32-bit sums:
    // 0xFFFFFFF0 + 72 wraps to 56, which would seem to lie inside the 94 bytes. Offset 6 is inside
    // the file but overlaps the directory, which ends at 22.
    const MalformedIcon cases[] = {
        { "empty", {}, "shorter than its 6-byte header" },
        { "cursor", edited(2, 2, 2), "not an icon file" },
        { "no images", edited(4, 0, 2), "holds no images" },
        { "directory out of bounds", edited(4, 200, 2), "directory of 200 entries runs past" },
        { "header only", Bytes(good.begin(), good.begin() + 10), "directory of 1 entries runs past" },
        { "zero-size image", edited(14, 0), "is empty" },
        { "image past the end", edited(14, std::uint32_t(good.size())), "lie outside" },
        { "image offset in the directory", edited(18, 6), "lie outside" },
        { "offset and size overflow", edited(18, 0xFFFFFFF0u), "lie outside" },
        { "size overflow", edited(14, 0xFFFFFFFFu), "lie outside" },
    };
    for (const MalformedIcon& c : cases) {
        const auto result = IconFile::parse(c.bytes);
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.error().message.find(c.error), std::string::npos) << c.name << ": " << result.error().message;
    }

    Bytes tooShort = good;
    // The directory claims 71 bytes where the bitmap needs 72. The range still lies inside the
    // file, so parse accepts it and the shortage shows only on decoding.
    put32(tooShort, 14, std::uint32_t(good.size() - dib - 1));
    Bytes png = good;
    png[dib] = 0x89;
    png[dib + 1] = 'P';
    png[dib + 2] = 'N';
    png[dib + 3] = 'G';
    // Offsets count from the bitmap header: width at 4, height at 8, bits per pixel at 14,
    // compression at 16, palette colours at 32. 0xFFFFFFFD is -3 when read as signed, and 17
    // colours is one more than 4 bits can address.
    const MalformedIcon imageCases[] = {
        { "pixels cut short", tooShort, "its pixels need" },
        { "PNG image", png, "PNG-compressed" },
        { "header size too small", edited(dib, 12), "header size 12" },
        { "header size past the image", edited(dib, 4000), "header size 4000" },
        { "zero width", edited(dib + 4, 0), "is invalid" },
        { "negative width", edited(dib + 4, 0xFFFFFFFDu), "is invalid" },
        { "huge height", edited(dib + 8, 0x7FFFFFFFu), "is invalid" },
        { "top-down rows", edited(dib + 8, std::uint32_t(-4)), "is invalid" },
        { "compressed", edited(dib + 16, 2), "compressed bitmaps" },
        { "3 bits per pixel", edited(dib + 14, 3, 2), "3 bits per pixel" },
        { "too many palette colours", edited(dib + 32, 17), "17 palette colours" },
    };
    for (const MalformedIcon& c : imageCases) {
        const auto icon = IconFile::parse(c.bytes);
        // Parse has to succeed here, or the case would never reach the decoder it is meant for.
        ASSERT_TRUE(icon) << c.name;
        const auto result = icon.value().decodeImage(0);
        ASSERT_FALSE(result) << c.name;
        EXPECT_NE(result.error().message.find(c.error), std::string::npos) << c.name << ": " << result.error().message;
    }
}

TEST(IconFile, PaletteIndexPastAShortPaletteIsBlack)
{
    // Only black and red are in the palette.
    const Bytes icon = makeIcon(3, 2, 4, { { 0, 0, 0 }, { 255, 0, 0 } }, { 1, 2, 3, 3, 2, 1 }, std::vector<bool>(6, false));
    const auto surface = IconFile::parse(icon).value().decodeImage(0);
    ASSERT_TRUE(surface) << surface.error().message;
    EXPECT_EQ(surface.value().pixel(0, 0), graphics::makePixel(255, 0, 0));
    // Index 2 lies past the two palette entries: it gives opaque black, not a transparent pixel or
    // an error.
    EXPECT_EQ(surface.value().pixel(1, 0), graphics::kOpaque);
}

} // namespace
} // namespace ondessa::codecs

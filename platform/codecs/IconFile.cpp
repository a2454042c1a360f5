/*
 * Turns the bytes of an icon file into surfaces. parse checks the directory once and keeps a copy
 * of the bytes along with the entries; the other methods slice that copy by an entry's offset and
 * length without checking them again, so they depend on parse having accepted every entry. The
 * directory's sizes serve only to choose an image, while decodeImage takes the real dimensions and
 * depth from the bitmap header inside the image. Failures come back as Error values that count
 * images from 1, although indexes start at 0.
 */
#include "platform/codecs/IconFile.h"

#include <cstdlib>
#include <string>

namespace ondessa::codecs {

namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;

// Little-endian, low byte first: 18 00 gives 24. Neither reader checks bounds, so the caller must
// know that the bytes exist.
std::uint16_t read16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16
        | std::uint32_t(bytes[at + 3]) << 24;
}

std::string imageName(std::size_t index)
{
    return "icon image " + std::to_string(index + 1) + ": ";
}

// Rows are padded to whole 32-bit words. A 24-bit row 5 pixels wide holds 120 bits: (120 + 31) /
// 32 = 4 words, so 16 bytes for 15 bytes of colour.
std::uint64_t rowBytes(std::uint64_t width, std::uint64_t bitsPerPixel)
{
    return (width * bitsPerPixel + 31) / 32 * 4;
}

} // namespace

Result<IconFile> IconFile::parse(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize)
        return Error { "icon: " + std::to_string(bytes.size()) + " bytes, shorter than its 6-byte header" };
    if (read16(bytes, 0) != 0 || read16(bytes, 2) != 1)
        return Error { "icon: not an icon file (header is not 00 00 01 00)" };
    const std::size_t count = read16(bytes, 4);
    if (count == 0)
        return Error { "icon: holds no images" };
    // The count comes from 16 bits, so this is at most 6 + 16 * 65535 = 1048566 and cannot
    // overflow.
    const std::size_t directoryEnd = kHeaderSize + kEntrySize * count;
    if (directoryEnd > bytes.size())
        return Error { "icon: directory of " + std::to_string(count) + " entries runs past the end of the "
            + std::to_string(bytes.size()) + "-byte file" };

    IconFile file;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + kEntrySize * i;
        IconEntry entry;
        entry.width = bytes[at] ? bytes[at] : 256;
        entry.height = bytes[at + 1] ? bytes[at + 1] : 256;
        entry.colourCount = bytes[at + 2];
        entry.planes = read16(bytes, at + 4);
        entry.bitCount = read16(bytes, at + 6);
        entry.bytes = read32(bytes, at + 8);
        entry.offset = read32(bytes, at + 12);
        // Added in 64 bits because two 32-bit values can wrap: offset 0xFFFFFFF0 plus 0x20 bytes
        // would become 0x10 and pass the range check below.
        const std::uint64_t end = std::uint64_t(entry.offset) + entry.bytes;
        if (entry.bytes == 0)
            return Error { "icon: " + imageName(i) + "is empty" };
        // One bad entry rejects the whole file, which is what lets the later methods slice without
        // checks. Images may not reach back into the directory, but they may overlap each other.
        if (entry.offset < directoryEnd || end > bytes.size())
            return Error { "icon: " + imageName(i) + "bytes " + std::to_string(entry.offset) + ".." + std::to_string(end)
                + " lie outside the image data of the " + std::to_string(bytes.size()) + "-byte file" };
        file.m_entries.push_back(entry);
    }
    file.m_bytes.assign(bytes.begin(), bytes.end());
    return file;
}

int IconFile::colourDepth(std::size_t index) const
{
    if (index >= m_entries.size())
        return 0;
    const IconEntry& entry = m_entries[index];
    const auto image = std::span(m_bytes).subspan(entry.offset, entry.bytes);
    if (image.size() >= kInfoHeaderSize && read32(image, 0) >= kInfoHeaderSize)
        return read16(image, 14);
    if (entry.bitCount)
        return entry.bitCount;
    // A count of 0 stands for 256 or more colours, taken here as 8 bits.
    if (entry.colourCount == 0)
        return 8;
    // Finds the smallest depth that can number all the colours: 16 colours stop at 4 bits, and 10
    // colours also need 4.
    int bits = 1;
    while ((1 << bits) < entry.colourCount)
        ++bits;
    return bits;
}

Result<graphics::Surface> IconFile::decodeImage(std::size_t index) const
{
    if (index >= m_entries.size())
        return Error { "icon: no image " + std::to_string(index + 1) + " (the file has " + std::to_string(m_entries.size())
            + ")" };
    const IconEntry& entry = m_entries[index];
    const auto image = std::span(m_bytes).subspan(entry.offset, entry.bytes);
    const std::string name = "icon: " + imageName(index);

    // Tested before the header size, because these four bytes read as a number would only give a
    // misleading size error.
    if (image.size() >= 8 && image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' && image[3] == 'G')
        return Error { name + "PNG-compressed images are not supported" };
    if (image.size() < kInfoHeaderSize)
        return Error { name + std::to_string(image.size()) + " bytes, too short for a bitmap header" };
    const std::uint64_t headerSize = read32(image, 0);
    if (headerSize < kInfoHeaderSize || headerSize > image.size())
        return Error { name + "bitmap header size " + std::to_string(headerSize) + " is invalid" };
    const auto width = std::int32_t(read32(image, 4));
    const auto doubleHeight = std::int32_t(read32(image, 8));
    const int bitsPerPixel = read16(image, 14);
    const std::uint32_t compression = read32(image, 16);
    const std::uint32_t coloursUsed = read32(image, 32);
    const int height = doubleHeight / 2; // colour bits and mask stacked
    // A negative stored height fails here too, so the rows below can be taken as bottom-up. The
    // upper limit also bounds the surface allocated later.
    if (width < 1 || width > kMaxImageSide || height < 1 || height > kMaxImageSide)
        return Error { name + "bitmap size " + std::to_string(width) + "x" + std::to_string(doubleHeight)
            + " is invalid (the height counts the mask too)" };
    if (compression != 0)
        return Error { name + "compressed bitmaps are not supported" };
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return Error { name + std::to_string(bitsPerPixel) + " bits per pixel are not supported" };

    std::uint64_t paletteSize = 0;
    if (bitsPerPixel <= 8) {
        const std::uint64_t maximum = std::uint64_t(1) << bitsPerPixel;
        // Zero colours used means a full palette. A shorter palette is accepted, so pixel indexes
        // must be checked against paletteSize when they are read.
        paletteSize = coloursUsed ? coloursUsed : maximum;
        if (paletteSize > maximum)
            return Error { name + std::to_string(coloursUsed) + " palette colours for " + std::to_string(bitsPerPixel)
                + " bits per pixel" };
    }
    const std::uint64_t paletteOffset = headerSize;
    // Header, palette, colour rows and mask rows follow one another. For 32x32 at 4 bits with a
    // 40-byte header, the palette takes 64 bytes, colour starts at 104, its 32 rows of 16 bytes
    // put the mask at 616, and 32 mask rows of 4 bytes end at 744.
    const std::uint64_t colourOffset = paletteOffset + 4 * paletteSize;
    const std::uint64_t colourRow = rowBytes(std::uint64_t(width), std::uint64_t(bitsPerPixel));
    const std::uint64_t maskOffset = colourOffset + colourRow * std::uint64_t(height);
    const std::uint64_t maskRow = rowBytes(std::uint64_t(width), 1);
    const std::uint64_t end = maskOffset + maskRow * std::uint64_t(height);
    // 32-bit images carry their own alpha, so their mask may be left out.
    const bool hasMask = end <= image.size();
    // Past this check every read in the loops lies inside the image. A mask that is cut short
    // counts as absent, but the colour rows must be complete.
    if (!hasMask && !(bitsPerPixel == 32 && maskOffset <= image.size()))
        return Error { name + "its pixels need " + std::to_string(end) + " bytes but it has " + std::to_string(image.size()) };

    graphics::Surface surface(width, height, 0);
    for (int y = 0; y < height; ++y) {
        const std::uint64_t row = std::uint64_t(height - 1 - y); // bottom-up
        const std::size_t colourAt = std::size_t(colourOffset + row * colourRow);
        const std::size_t maskAt = std::size_t(maskOffset + row * maskRow);
        graphics::Pixel* out = surface.row(y);
        for (int x = 0; x < width; ++x) {
            const auto column = std::size_t(x);
            // The leftmost pixel is the top bit of its byte: column 10 is bit 5 of byte 1. A set
            // mask bit overrides the pixel's own alpha.
            if (hasMask && (image[maskAt + column / 8] >> (7 - column % 8)) & 1) {
                out[x] = 0; // transparent: alpha 0, colour 0
                continue;
            }
            graphics::Pixel pixel = 0;
            if (bitsPerPixel <= 8) {
                const std::size_t bitOffset = column * std::size_t(bitsPerPixel);
                // Leftmost pixels sit in the high bits. At 4 bits, column 2 has bit offset 8 and
                // shift 4, the high half of byte 1; column 3 has offset 12 and shift 0, the low
                // half.
                const unsigned shift = unsigned(8 - bitsPerPixel - int(bitOffset % 8));
                const std::size_t paletteIndex = (image[colourAt + bitOffset / 8] >> shift) & ((1u << bitsPerPixel) - 1);
                if (paletteIndex < paletteSize) {
                    const std::size_t entryAt = std::size_t(paletteOffset) + 4 * paletteIndex;
                    // Palette entries are stored blue, green, red and a fourth byte that is not
                    // read.
                    pixel = graphics::makePixel(image[entryAt + 2], image[entryAt + 1], image[entryAt]);
                } else {
                    pixel = graphics::kOpaque; // an index past the palette shows as black
                }
            } else if (bitsPerPixel == 24) {
                const std::size_t at = colourAt + column * 3;
                pixel = graphics::makePixel(image[at + 2], image[at + 1], image[at]);
            } else {
                const std::size_t at = colourAt + column * 4;
                pixel = graphics::makePixel(image[at + 2], image[at + 1], image[at], image[at + 3]);
            }
            out[x] = pixel;
        }
    }
    return surface;
}

Result<graphics::Surface> IconFile::decodeBestImage(int preferredSize) const
{
    // With no entries the loop is skipped and decodeImage reports the missing image.
    std::size_t best = 0;
    for (std::size_t i = 1; i < m_entries.size(); ++i) {
        const int distance = std::abs(m_entries[i].width - preferredSize);
        const int bestDistance = std::abs(m_entries[best].width - preferredSize);
        // Only widths are compared. Preferring 40 among 32 at 4 bits, 48 at 4 bits and 48 at 8
        // bits, the second wins the tie of distance 8 by being wider, then the third wins by
        // depth. Full equals keep the earlier image.
        if (distance < bestDistance || (distance == bestDistance && m_entries[i].width > m_entries[best].width)
            || (m_entries[i].width == m_entries[best].width && colourDepth(i) > colourDepth(best)))
            best = i;
    }
    return decodeImage(best);
}

std::optional<std::size_t> IconFile::largestImageOfDepth(int bitsPerPixel) const
{
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (colourDepth(i) != bitsPerPixel)
            continue;
        // The strict comparison keeps the first of several images with equal area.
        if (!best || std::int64_t(m_entries[i].width) * m_entries[i].height
                > std::int64_t(m_entries[*best].width) * m_entries[*best].height)
            best = i;
    }
    return best;
}

} // namespace ondessa::codecs

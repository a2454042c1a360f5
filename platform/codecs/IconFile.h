#pragma once
// A Windows .ico file: its directory and its images. Images are DIBs with 1, 4 or 8-bit
// palettes, or 24/32-bit colour, each followed by its 1-bit AND mask; they decode to 32-bit
// surfaces where masked pixels (bit 1) are fully transparent (0x00000000). Every offset and
// size in the file is checked before it is used, so any input yields an image or an error.

#include "platform/core/Result.h"
#include "platform/graphics/Surface.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ondessa::codecs {

struct IconEntry {
    int width = 0; // 0 in the file means 256
    int height = 0;
    int colourCount = 0; // 0: 256 or more colours
    int planes = 0;
    int bitCount = 0; // as the directory says; often 0, the DIB header has the real depth
    std::uint32_t bytes = 0;
    std::uint32_t offset = 0;
};

class IconFile {
public:
    static constexpr int kMaxImageSide = 1024;

    // Checks the header and that every directory entry lies inside the file; keeps a copy.
    static Result<IconFile> parse(std::span<const std::uint8_t> bytes);

    const std::vector<IconEntry>& entries() const { return m_entries; }
    std::size_t imageCount() const { return m_entries.size(); }

    // Bits per pixel of image `index`: from its DIB header when readable, else from the directory.
    int colourDepth(std::size_t index) const;

    Result<graphics::Surface> decodeImage(std::size_t index) const;
    // The image whose size is nearest `preferredSize` (the larger on a tie), and among those the
    // one with the most colours.
    Result<graphics::Surface> decodeBestImage(int preferredSize) const;
    // The largest image of exactly `bitsPerPixel`, if there is one.
    std::optional<std::size_t> largestImageOfDepth(int bitsPerPixel) const;

private:
    std::vector<std::uint8_t> m_bytes;
    std::vector<IconEntry> m_entries;
};

} // namespace ondessa::codecs

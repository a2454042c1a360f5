/*
 * Unpacks a stored picture block by checking its header and returning a view of the image bytes,
 * without copying them. The checks build on each other: the size test makes the header readable,
 * the length tests tie the image to the end of the span, and only then are the image's first bytes
 * looked at.
 */
#include "platform/codecs/PictureBlock.h"

#include <string>

namespace ondessa::codecs {

namespace {
// Unchecked: the caller makes sure that at + 3 lies inside the span. Each byte is widened before
// its shift, so a high top byte never reaches the sign bit of an int.
std::uint32_t read32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16
        | std::uint32_t(bytes[at + 3]) << 24;
}
} // namespace

ImageKind imageKindOf(std::span<const std::uint8_t> image)
{
    if (image.size() >= 3 && image[0] == 0xFF && image[1] == 0xD8 && image[2] == 0xFF)
        return ImageKind::Jpeg;
    if (image.size() >= 4 && image[0] == 0 && image[1] == 0 && image[2] == 1 && image[3] == 0)
        return ImageKind::Icon;
    return ImageKind::Unknown;
}

Result<std::span<const std::uint8_t>> readPictureBlock(std::span<const std::uint8_t> block)
{
    if (block.size() < kPictureBlockHeaderSize)
        return Error { "picture block: " + std::to_string(block.size()) + " bytes, shorter than its 12-byte header" };
    if (block[4] != 0x6C || block[5] != 0x74 || block[6] != 0 || block[7] != 0)
        return Error { "picture block: bad signature (expected 6C 74 00 00)" };
    // 64-bit arithmetic: no length field can overflow these sums.
    const std::uint64_t blockLength = read32(block, 0);
    const std::uint64_t imageLength = read32(block, 8);
    // An image of 100 bytes needs a block length of 108 in a 112-byte span: the block length does
    // not count its own four bytes.
    if (blockLength != imageLength + 8)
        return Error { "picture block: block length " + std::to_string(blockLength) + " does not equal image length "
            + std::to_string(imageLength) + " + 8" };
    // The size test above keeps this subtraction from wrapping.
    if (imageLength > block.size() - kPictureBlockHeaderSize)
        return Error { "picture block: image length " + std::to_string(imageLength) + " runs past the "
            + std::to_string(block.size()) + "-byte block" };
    if (imageLength < block.size() - kPictureBlockHeaderSize)
        return Error { "picture block: " + std::to_string(block.size() - kPictureBlockHeaderSize - imageLength)
            + " stray bytes after the image" };
    if (imageLength == 0)
        return Error { "picture block: holds no image" };
    const auto image = block.subspan(kPictureBlockHeaderSize);
    if (imageKindOf(image) == ImageKind::Unknown)
        return Error { "picture block: image is neither a JPEG nor an icon" };
    return image;
}

} // namespace ondessa::codecs

/*
 * Picks a decoder by the kind of the bytes and passes errors up unchanged. decodePictureBlock
 * calls decodePictureBlockPixels, which unwraps the block and hands the image inside to
 * decodeImage; that in turn calls the JPEG or the icon decoder.
 */
#include "platform/codecs/ImageDecoder.h"

#include "platform/codecs/IconFile.h"
#include "platform/codecs/JpegDecoder.h"
#include "platform/codecs/PictureBlock.h"

#include <utility>

namespace ondessa::codecs {

namespace {

Result<graphics::Surface> decodeIcon(std::span<const std::uint8_t> imageBytes)
{
    auto icon = IconFile::parse(imageBytes);
    if (!icon)
        return icon.error();
    const IconFile& file = icon.value();
    // Depth outranks size: a 32x32 image at 8 bits is chosen over a 48x48 one at 32 bits.
    if (const auto index = file.largestImageOfDepth(8))
        return file.decodeImage(*index);
    // Index 0 is valid because parse refuses an icon without images.
    std::size_t largest = 0;
    for (std::size_t i = 1; i < file.imageCount(); ++i) {
        const IconEntry& entry = file.entries()[i];
        if (entry.width * entry.height > file.entries()[largest].width * file.entries()[largest].height)
            largest = i;
    }
    return file.decodeImage(largest);
}

} // namespace

Result<graphics::Surface> decodeImage(std::span<const std::uint8_t> imageBytes)
{
    switch (imageKindOf(imageBytes)) {
    case ImageKind::Jpeg:
        return decodeJpeg(imageBytes);
    case ImageKind::Icon:
        return decodeIcon(imageBytes);
    case ImageKind::Unknown:
        break;
    }
    return Error { "image: neither a JPEG nor an icon" };
}

Result<graphics::Surface> decodePictureBlockPixels(std::span<const std::uint8_t> block)
{
    const auto image = readPictureBlock(block);
    if (!image)
        return image.error();
    return decodeImage(image.value());
}

Result<graphics::Picture> decodePictureBlock(std::span<const std::uint8_t> block, float twipsPerPixelX,
    float twipsPerPixelY)
{
    auto pixels = decodePictureBlockPixels(block);
    if (!pixels)
        return pixels.error();
    // The surface is moved out of the result, so its pixels need not be copied here.
    return graphics::Picture(std::move(pixels).value(), twipsPerPixelX, twipsPerPixelY);
}

} // namespace ondessa::codecs

/*
 * Decodes a block at once, so that a bad one throws in this call, and hands the picture the same
 * decoder for later use.
 */
#include "platform/forms/PictureLoader.h"

#include "platform/codecs/ImageDecoder.h"
#include "platform/forms/RuntimeError.h"

#include <string>

namespace ondessa::forms {

graphics::Picture loadPicture(std::span<const std::uint8_t> block, const TwipScale& scale, std::string_view property)
{
    // The name is copied because the decoder can outlive the caller's string view.
    auto decode = [block, name = std::string(property)] {
        auto pixels = codecs::decodePictureBlockPixels(block);
        if (!pixels)
            throw RuntimeError::invalidPicture(name + ": " + pixels.error().message);
        return std::move(pixels).value();
    };
    graphics::Surface pixels = decode();
    return graphics::Picture(std::move(pixels), scale.twipsPerPixelX, scale.twipsPerPixelY, std::move(decode));
}

} // namespace ondessa::forms

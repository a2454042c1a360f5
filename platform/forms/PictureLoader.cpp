#include "platform/forms/PictureLoader.h"

#include "platform/codecs/ImageDecoder.h"
#include "platform/forms/RuntimeError.h"

namespace ondessa::forms {

graphics::Picture loadPicture(std::span<const std::uint8_t> block, const TwipScale& scale, std::string_view property)
{
    auto picture = codecs::decodePictureBlock(block, scale.twipsPerPixelX, scale.twipsPerPixelY);
    if (!picture)
        throw RuntimeError::invalidPicture(std::string(property) + ": " + picture.error().message);
    return std::move(picture).value();
}

} // namespace ondessa::forms

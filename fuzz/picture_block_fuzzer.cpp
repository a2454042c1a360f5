// Any bytes as a picture block: read the block, then decode what it holds.

#include "platform/codecs/ImageDecoder.h"
#include "platform/codecs/PictureBlock.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> block(data, size);
    const auto image = ondessa::codecs::readPictureBlock(block);
    if (image) {
        const auto picture = ondessa::codecs::decodePictureBlock(block, 15.0f, 15.0f);
        if (picture && picture.value().pixelSize().width <= 0)
            __builtin_trap(); // a decoded picture is never empty
    }
    return 0;
}

// Any bytes as an icon file: parse it and decode every image it lists.

#include "platform/codecs/IconFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto icon = ondessa::codecs::IconFile::parse(std::span<const std::uint8_t>(data, size));
    if (!icon)
        return 0;
    const ondessa::codecs::IconFile& file = icon.value();
    for (std::size_t i = 0; i < file.imageCount(); ++i) {
        (void)file.colourDepth(i);
        (void)file.decodeImage(i);
    }
    (void)file.decodeBestImage(32);
    (void)file.largestImageOfDepth(8);
    return 0;
}

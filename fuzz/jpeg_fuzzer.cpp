// Any bytes as a JPEG.

#include "platform/codecs/JpegDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto surface = ondessa::codecs::decodeJpeg(std::span<const std::uint8_t>(data, size));
    if (surface && surface.value().isEmpty())
        __builtin_trap(); // success always means pixels
    return 0;
}

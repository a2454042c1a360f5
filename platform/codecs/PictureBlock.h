#pragma once
// Picture blocks: how the program stores a picture. A block is
//   block length (n + 8) | signature 6C 74 00 00 | image length n | n image bytes
// with the three numbers 32-bit little-endian. readPictureBlock takes exactly one block: the
// span must end where the block length says (a stray byte after it is an error too), and the
// image must be of a kind the decoders know.

#include "platform/core/Result.h"

#include <cstdint>
#include <span>

namespace ondessa::codecs {

enum class ImageKind { Unknown, Jpeg, Icon };

// JPEG: FF D8 FF; Windows icon: 00 00 01 00.
ImageKind imageKindOf(std::span<const std::uint8_t> image);

constexpr std::size_t kPictureBlockHeaderSize = 12;

// The image bytes inside `block` (a view into it).
Result<std::span<const std::uint8_t>> readPictureBlock(std::span<const std::uint8_t> block);

} // namespace ondessa::codecs

#pragma once
// The program's built-in pictures as picture blocks (see platform/codecs/PictureBlock.h):
// the nine saver pictures, the background tile and the icon. The blocks live in static
// storage for the life of the program.

#include <cstdint>
#include <span>

namespace ondessa::assets {

constexpr int kSaverPictureCount = 9;

// Picture `index` (0..8); an empty span for any other index.
std::span<const std::uint8_t> saverPictureBlock(int index);
std::span<const std::uint8_t> tilePictureBlock();
std::span<const std::uint8_t> iconBlock();

} // namespace ondessa::assets

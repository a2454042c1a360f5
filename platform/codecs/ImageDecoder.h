#pragma once
// Turns stored picture bytes into pixels, whatever their kind: the one entry point the rest of
// the program uses. JPEGs decode as they are; an icon yields its largest 256-colour image (or
// its largest image when it has none of 256 colours).

#include "platform/core/Result.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/Surface.h"

#include <cstdint>
#include <span>

namespace ondessa::codecs {

// The kind is recognised from the first bytes (JPEG FF D8 FF, icon 00 00 01 00).
Result<graphics::Surface> decodeImage(std::span<const std::uint8_t> imageBytes);

// The pixels of a picture block (see PictureBlock.h).
Result<graphics::Surface> decodePictureBlockPixels(std::span<const std::uint8_t> block);

// A picture block decoded into a Picture whose twips size is its pixel
// size times the screen's twips per pixel; a JPEG's density field does not change it.
Result<graphics::Picture> decodePictureBlock(std::span<const std::uint8_t> block, float twipsPerPixelX,
    float twipsPerPixelY);

} // namespace ondessa::codecs

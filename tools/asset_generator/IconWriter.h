#pragma once
// Builds the program's Windows icon: palette DIB images with their transparency masks, the
// .ico file that holds them, and the icon-group resource that lists them for the .rc script.

#include "tools/asset_generator/Scenes.h"

#include <cstdint>
#include <vector>

namespace ondessa::tools {

struct IconImage {
    int size = 0;
    int bitsPerPixel = 0; // 4 or 8
    std::vector<std::uint8_t> dib; // header, palette, colour bits, mask
};

class IconWriter {
public:
    // Quantises `art` (size x size) to the 16- or 256-colour palette; pixels less than half
    // covered become transparent.
    static IconImage makeImage(const std::vector<Rgba>& art, int size, int bitsPerPixel);
    // The .ico file: header, directory, then the images in order.
    static std::vector<std::uint8_t> iconFile(const std::vector<IconImage>& images);
    // The RT_GROUP_ICON resource naming the images by resource id firstId, firstId + 1, ...
    static std::vector<std::uint8_t> groupResource(const std::vector<IconImage>& images, int firstId);
};

} // namespace ondessa::tools

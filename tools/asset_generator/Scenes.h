#pragma once
// The procedural pictures: nine portrait scenes, the seamless background tile and the icon
// artwork. Each is a pure function of its size, so the output never changes between runs.

#include "tools/asset_generator/Canvas.h"

namespace ondessa::tools {

struct Rgba {
    Rgb colour;
    float alpha = 0; // coverage, 0 outside the icon's shape
};

class Scenes {
public:
    static constexpr int kSaverCount = 9;

    // Picture `index` (0..8) rendered at width x height.
    static Canvas renderSaver(int index, int width, int height);
    // A light parchment marble whose right edge continues its left and its bottom its top.
    static Canvas renderTile(int width, int height);
    // The icon's artwork at size x size, with its coverage per pixel.
    static std::vector<Rgba> renderIcon(int size);
};

} // namespace ondessa::tools

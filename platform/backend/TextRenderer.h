#pragma once
// Single lines of text rasterized into surfaces, in the fonts the window definitions name.

#include "platform/graphics/Surface.h"

#include <string>
#include <string_view>

namespace ondessa::platform {

struct FontDescription {
    std::string name = "MS Sans Serif";
    float points = 8.0f;
    int weight = 400;
    bool italic = false;
    int charset = 0;
};

struct TextExtent {
    int width = 0; // advance of the whole line, pixels
    int ascent = 0;
    int descent = 0;
    int height() const { return ascent + descent; }
};

class TextRenderer {
public:
    virtual ~TextRenderer() = default;
    virtual TextExtent measure(const FontDescription& font, std::string_view utf8, float dotsPerInch) = 0;
    // Draws with the top of the line's ascent at `topLeft`, clipped to `clip`.
    virtual void draw(graphics::Surface& target, graphics::Rect clip, graphics::Point topLeft,
        const FontDescription& font, std::string_view utf8, graphics::Pixel colour, float dotsPerInch) = 0;
};

} // namespace ondessa::platform

#pragma once
// Colours as the program writes them (0x00BBGGRR, red in the low byte) and as surfaces store
// them (0xAARRGGBB, the native layout of X11 TrueColor visuals and Windows DIB sections).
// This is the one place that converts between the two.

#include <cstdint>

namespace ondessa::graphics {

using Pixel = std::uint32_t; // 0xAARRGGBB
using OleColor = std::uint32_t; // 0x00BBGGRR, or a system colour when the top bit is set

constexpr Pixel kOpaque = 0xFF000000u;

constexpr Pixel makePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 0xFF)
{
    return (Pixel(a) << 24) | (Pixel(r) << 16) | (Pixel(g) << 8) | Pixel(b);
}
constexpr std::uint8_t redOf(Pixel p) { return std::uint8_t(p >> 16); }
constexpr std::uint8_t greenOf(Pixel p) { return std::uint8_t(p >> 8); }
constexpr std::uint8_t blueOf(Pixel p) { return std::uint8_t(p); }
constexpr std::uint8_t alphaOf(Pixel p) { return std::uint8_t(p >> 24); }

// The program's rgb(): red + 256 * green + 65536 * blue.
constexpr OleColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return OleColor(r) | (OleColor(g) << 8) | (OleColor(b) << 16);
}

constexpr bool isSystemColor(OleColor c) { return (c & 0x80000000u) != 0; }

// System colours resolve to a fixed classic palette, so every target paints the same pixels.
constexpr OleColor resolveSystemColor(OleColor c)
{
    if (!isSystemColor(c))
        return c & 0x00FFFFFFu;
    switch (c & 0xFFu) {
    case 0x05: return rgb(255, 255, 255); // window background
    case 0x08: return rgb(0, 0, 0); // window text
    case 0x0F: return rgb(192, 192, 192); // button face
    case 0x10: return rgb(128, 128, 128); // button shadow
    case 0x12: return rgb(0, 0, 0); // button text
    case 0x14: return rgb(255, 255, 255); // button highlight
    case 0x15: return rgb(64, 64, 64); // button dark shadow
    default: return rgb(192, 192, 192);
    }
}

constexpr Pixel pixelFromOleColor(OleColor c)
{
    const OleColor v = resolveSystemColor(c);
    return makePixel(std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16));
}

constexpr OleColor oleColorFromPixel(Pixel p) { return rgb(redOf(p), greenOf(p), blueOf(p)); }

} // namespace ondessa::graphics

#pragma once
// Converts pixels between our surfaces (0xAARRGGBB) and an X image in a visual's layout. The
// visual's masks are read once, so a 16-bit frame costs a few shifts a pixel, not a call.

#include "platform/graphics/Surface.h"

#include <X11/Xlib.h>

#include <array>
#include <cstdint>

namespace ondessa::platform::x11 {

class X11PixelFormat {
public:
    X11PixelFormat() = default;
    X11PixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask);

    // Surface pixels of `area` into `image` with their top-left at `to`.
    void toImage(const graphics::Surface& surface, graphics::Rect area, XImage& image, graphics::Point to) const;
    // The image's `area` into `surface` with its top-left at `to`, opaque.
    void fromImage(XImage& image, graphics::Rect area, graphics::Surface& surface, graphics::Point to) const;
    // One pixel in the visual's layout.
    unsigned long toValue(graphics::Pixel pixel) const;

private:
    struct Channel {
        unsigned long mask = 0;
        int shift = 0;
        int width = 0;
        std::array<std::uint8_t, 256> widened {}; // channel value -> 8 bits, for widths up to 8
        std::array<std::uint32_t, 256> placed {}; // 8 bits -> the channel's bits in a pixel
    };
    static Channel channelOf(unsigned long mask);
    static std::uint8_t read(const Channel& channel, unsigned long pixel);
    graphics::Pixel fromValue(unsigned long value) const;
    // Whether the image's pixels are 0x00RRGGBB words in our byte order: copied as they are.
    bool isOurs(const XImage& image) const;
    static bool isNative(const XImage& image, int bitsPerPixel);

    Channel m_red;
    Channel m_green;
    Channel m_blue;
};

} // namespace ondessa::platform::x11

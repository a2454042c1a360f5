/*
 * Converts pixels in both directions between surfaces and X images through lookup tables built
 * once per colour channel. The constructor derives the tables from the three masks; toImage() and
 * fromImage() then work row by row and take the fastest path the image's layout permits. That
 * choice runs from a plain copy, through direct 16-bit or 32-bit access, to Xlib's per-pixel calls
 * for anything else.
 */
#include "platform/backends/x11/X11PixelFormat.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstring>

namespace ondessa::platform::x11 {

X11PixelFormat::X11PixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask)
    : m_red(channelOf(redMask))
    , m_green(channelOf(greenMask))
    , m_blue(channelOf(blueMask))
{
}

X11PixelFormat::Channel X11PixelFormat::channelOf(unsigned long mask)
{
    Channel channel;
    channel.mask = mask;
    // An absent channel keeps its zeroed tables and adds nothing to a pixel. Going on would give
    // width 0 and a division by zero further down.
    if (mask == 0)
        return channel;
    // Counting the set bits gives the width only for a mask without gaps: 0x7E0 has shift 5 and
    // width 6.
    channel.shift = std::countr_zero(mask);
    channel.width = std::popcount(mask);
    // Narrow channels drop low bits and wide ones gain zero bits: for mask 0x7E0, 200 becomes 200
    // >> 2 = 50, placed as 0x640; in a 10-bit channel 255 becomes 1020.
    for (unsigned value = 0; value < 256; ++value) {
        const unsigned long scaled = channel.width >= 8 ? (unsigned long)value << (channel.width - 8)
                                                        : (unsigned long)value >> (8 - channel.width);
        channel.placed[value] = std::uint32_t((scaled << channel.shift) & mask);
    }
    if (channel.width <= 8) {
        // Scaled so that full intensity stays 255.
        const unsigned maximum = (1u << channel.width) - 1;
        // In a 5-bit channel 31 gives 255, where a plain shift by 3 would stop at 248; 16 gives
        // 131.
        for (unsigned value = 0; value <= maximum; ++value)
            channel.widened[value] = std::uint8_t(value * 255 / maximum);
    }
    return channel;
}

std::uint8_t X11PixelFormat::read(const Channel& channel, unsigned long pixel)
{
    if (channel.mask == 0)
        return 0;
    const unsigned long bits = (pixel & channel.mask) >> channel.shift;
    // Channels wider than 8 bits have no widened table, so their top 8 bits are taken, which
    // exactly undoes the shift in `placed`.
    return channel.width > 8 ? std::uint8_t(bits >> (channel.width - 8)) : channel.widened[bits];
}

unsigned long X11PixelFormat::toValue(graphics::Pixel pixel) const
{
    return m_red.placed[graphics::redOf(pixel)] | m_green.placed[graphics::greenOf(pixel)] | m_blue.placed[graphics::blueOf(pixel)];
}

graphics::Pixel X11PixelFormat::fromValue(unsigned long value) const
{
    return graphics::makePixel(read(m_red, value), read(m_green, value), read(m_blue, value));
}

// Both size and byte order must match before a row may be read or written as machine integers.
bool X11PixelFormat::isNative(const XImage& image, int bitsPerPixel)
{
    const int ourOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    return image.bits_per_pixel == bitsPerPixel && image.byte_order == ourOrder;
}

bool X11PixelFormat::isOurs(const XImage& image) const
{
    return isNative(image, 32) && m_red.mask == 0xFF0000 && m_green.mask == 0xFF00 && m_blue.mask == 0xFF;
}

// Nothing is clipped here: `area` must lie within the surface, and its copy at `to` within the
// image. An area without rows or columns writes nothing.
void X11PixelFormat::toImage(const graphics::Surface& surface, graphics::Rect area, XImage& image, graphics::Point to) const
{
    for (int y = 0; y < area.height; ++y) {
        const graphics::Pixel* source = surface.row(area.y + y) + area.x;
        // Rows are stepped by bytes_per_line, since X may pad them beyond the pixels' own width.
        char* line = image.data + std::size_t(to.y + y) * std::size_t(image.bytes_per_line);
        if (isOurs(image)) {
            std::memcpy(line + std::size_t(to.x) * 4, source, std::size_t(area.width) * 4);
        } else if (isNative(image, 16)) {
            auto* target = reinterpret_cast<std::uint16_t*>(line) + to.x;
            for (int x = 0; x < area.width; ++x)
                target[x] = std::uint16_t(toValue(source[x]));
        } else if (isNative(image, 32)) {
            auto* target = reinterpret_cast<std::uint32_t*>(line) + to.x;
            for (int x = 0; x < area.width; ++x)
                target[x] = std::uint32_t(toValue(source[x]));
        } else {
            // XPutPixel copes with packed 24-bit images and foreign byte order, at the price of a
            // call per pixel.
            for (int x = 0; x < area.width; ++x)
                XPutPixel(&image, to.x + x, to.y + y, toValue(source[x]));
        }
    }
}

void X11PixelFormat::fromImage(XImage& image, graphics::Rect area, graphics::Surface& surface, graphics::Point to) const
{
    for (int y = 0; y < area.height; ++y) {
        graphics::Pixel* target = surface.row(to.y + y) + to.x;
        const char* line = image.data + std::size_t(area.y + y) * std::size_t(image.bytes_per_line);
        if (isOurs(image)) {
            const auto* source = reinterpret_cast<const std::uint32_t*>(line) + area.x;
            // The colour masks leave out the top byte, so its content is no alpha value; the pixel
            // is made opaque instead.
            for (int x = 0; x < area.width; ++x)
                target[x] = source[x] | graphics::kOpaque;
        } else if (isNative(image, 16)) {
            const auto* source = reinterpret_cast<const std::uint16_t*>(line) + area.x;
            for (int x = 0; x < area.width; ++x)
                target[x] = fromValue(source[x]);
        } else if (isNative(image, 32)) {
            const auto* source = reinterpret_cast<const std::uint32_t*>(line) + area.x;
            for (int x = 0; x < area.width; ++x)
                target[x] = fromValue(source[x]);
        } else {
            for (int x = 0; x < area.width; ++x)
                target[x] = fromValue(XGetPixel(&image, area.x + x, area.y + y));
        }
    }
}

} // namespace ondessa::platform::x11

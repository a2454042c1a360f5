#include "platform/backends/x11/X11Backend.h"

#include "platform/backends/x11/X11ErrorTrap.h"

#include <algorithm>
#include <bit>

namespace ondessa::platform::x11 {

namespace {

// Reads one channel out of a pixel through a visual's mask, widened or narrowed to 8 bits.
std::uint8_t channelOf(unsigned long value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const int width = std::popcount(mask);
    const unsigned long bits = (value & mask) >> shift;
    if (width >= 8)
        return std::uint8_t(bits >> (width - 8));
    // Replicate the high bits so that full intensity stays 255.
    const unsigned long maximum = (1ul << width) - 1;
    return std::uint8_t(bits * 255 / maximum);
}

} // namespace

bool X11Backend::captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    // Only what lies on the screen and lands inside the target is read.
    const graphics::Rect screen { 0, 0, DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen) };
    const graphics::Rect source = graphics::clipCopy(area, screen, at, target.rect());
    if (source.isEmpty())
        return true;

    XWindowAttributes rootAttributes {};
    if (!XGetWindowAttributes(m_display, m_root, &rootAttributes))
        return false;

    // The root window's image holds what every window on it shows. It comes in bands of rows:
    // a whole screen in one request would need two more screen-sized buffers (the reply and
    // Xlib's copy of it) next to the target, for the moment the peak memory is set. The bands go
    // into a copy first, so a failure halfway leaves the target untouched.
    const Visual* visual = rootAttributes.visual;
    const int width = source.width;
    graphics::Surface captured(width, source.height);
    constexpr int kBandBytes = 1 << 20;
    const int bandRows = std::max(1, kBandBytes / std::max(1, width * 4));
    for (int top = 0; top < source.height; top += bandRows) {
        const int rows = std::min(bandRows, source.height - top);
        X11ErrorTrap trap(m_display);
        XImage* image = XGetImage(m_display, m_root, source.x, source.y + top, unsigned(width), unsigned(rows), AllPlanes, ZPixmap);
        const int error = trap.finish();
        if (!image || error != Success) {
            if (image)
                XDestroyImage(image);
            return false;
        }
        const bool direct = image->bits_per_pixel == 32 && image->byte_order == m_clientByteOrder
            && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
        for (int y = 0; y < rows; ++y) {
            graphics::Pixel* row = captured.row(top + y);
            if (direct) {
                const auto* pixels = reinterpret_cast<const std::uint32_t*>(image->data + std::size_t(y) * std::size_t(image->bytes_per_line));
                for (int x = 0; x < width; ++x)
                    row[x] = pixels[x] | graphics::kOpaque;
            } else {
                for (int x = 0; x < width; ++x) {
                    const unsigned long value = XGetPixel(image, x, y);
                    row[x] = graphics::makePixel(channelOf(value, visual->red_mask),
                        channelOf(value, visual->green_mask), channelOf(value, visual->blue_mask));
                }
            }
        }
        XDestroyImage(image);
    }
    target.copyFrom(captured, captured.rect(), at);
    return true;
}

} // namespace ondessa::platform::x11

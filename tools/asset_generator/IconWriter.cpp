/*
 * Quantises square artwork to a fixed palette, packs it as the bottom-up bitmaps that Windows
 * icons use, and lists finished images in two kinds of directory. An image becomes one
 * self-contained block of header, palette, colour bits and mask, and both directory builders read
 * its size, depth and byte count. The resource directory hands out ids by position, so the order
 * of the list decides which id an image has to be stored under.
 */
#include "tools/asset_generator/IconWriter.h"

#include <cmath>
#include <limits>

namespace ondessa::tools {

namespace {

struct PaletteColour {
    std::uint8_t r, g, b;
};

// Yields exactly 256 entries: black, the 215 other corners of a 6 x 6 x 6 cube, 24 greys and 16
// artwork colours. makeImage writes out 256 entries for an 8-bit image, so adding a colour here
// means removing another.
std::vector<PaletteColour> palette256()
{
    std::vector<PaletteColour> palette;
    palette.push_back({ 0, 0, 0 }); // index 0: what transparent pixels hold
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                if (r || g || b)
                    palette.push_back({ std::uint8_t(r * 51), std::uint8_t(g * 51), std::uint8_t(b * 51) });
    for (int i = 1; i <= 24; ++i) {
        // The greys run from 13 to 243 in steps of 10 and fill the gaps between the cube's own
        // greys, which are multiples of 51.
        const auto grey = std::uint8_t(i * 10 + 3);
        palette.push_back({ grey, grey, grey });
    }
    // The artwork's own colours, so the large images keep their gradients smooth.
    const PaletteColour own[] = { { 24, 30, 76 }, { 250, 206, 70 }, { 217, 162, 45 }, { 184, 118, 20 },
        { 60, 140, 230 }, { 110, 155, 200 }, { 160, 170, 170 }, { 210, 183, 140 }, { 255, 196, 110 },
        { 255, 236, 80 }, { 255, 193, 55 }, { 255, 150, 30 }, { 230, 244, 255 }, { 40, 120, 220 },
        { 150, 210, 250 }, { 16, 56, 160 } };
    palette.insert(palette.end(), std::begin(own), std::end(own));
    return palette;
}

std::vector<PaletteColour> palette16()
{
    return { { 0, 0, 0 }, { 24, 30, 76 }, { 250, 206, 70 }, { 184, 118, 20 }, { 60, 140, 230 },
        { 130, 165, 190 }, { 255, 196, 110 }, { 255, 236, 80 }, { 255, 150, 30 }, { 230, 244, 255 },
        { 40, 120, 220 }, { 150, 210, 250 }, { 16, 56, 160 }, { 255, 255, 255 }, { 217, 162, 45 },
        { 190, 180, 150 } };
}

// Compares squared channel differences, with green weighted most and blue least. The strict
// comparison lets the lowest index win a tie, and the result fits a byte as long as a palette has
// no more than 256 entries.
std::uint8_t nearest(const std::vector<PaletteColour>& palette, const Rgb& colour)
{
    const float r = clamp01(colour.r) * 255.0f;
    const float g = clamp01(colour.g) * 255.0f;
    const float b = clamp01(colour.b) * 255.0f;
    std::size_t best = 0;
    float bestDistance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const float dr = r - float(palette[i].r);
        const float dg = g - float(palette[i].g);
        const float db = b - float(palette[i].b);
        const float d = dr * dr * 0.3f + dg * dg * 0.59f + db * db * 0.11f;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return std::uint8_t(best);
}

void put16(std::vector<std::uint8_t>& out, unsigned value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(value >> shift));
}

// Rounds a row up to whole 32-bit words, as DIB rows require: a 16-pixel mask row needs 2 bytes
// but takes 4, and 48 pixels at 4 bits take 24.
std::size_t rowBytes(int width, int bitsPerPixel)
{
    return std::size_t((width * bitsPerPixel + 31) / 32) * 4;
}

} // namespace

IconImage IconWriter::makeImage(const std::vector<Rgba>& art, int size, int bitsPerPixel)
{
    const std::vector<PaletteColour> palette = bitsPerPixel == 8 ? palette256() : palette16();
    const std::size_t colourRow = rowBytes(size, bitsPerPixel);
    const std::size_t maskRow = rowBytes(size, 1);
    std::vector<std::uint8_t> colourBits(colourRow * std::size_t(size), 0);
    std::vector<std::uint8_t> maskBits(maskRow * std::size_t(size), 0);

    for (int y = 0; y < size; ++y) {
        const std::size_t row = std::size_t(size - 1 - y); // DIB rows run bottom-up
        for (int x = 0; x < size; ++x) {
            const Rgba& p = art[std::size_t(y) * std::size_t(size) + std::size_t(x)];
            std::uint8_t index = 0;
            // A set mask bit means transparent, with the leftmost pixel in the highest bit. The
            // colour index stays 0 there, because Windows combines the colour with the background
            // and black leaves it unchanged.
            if (p.alpha < 0.5f)
                maskBits[row * maskRow + std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
            else
                index = nearest(palette, p.colour);
            // At 4 bits two pixels share a byte, the left one in the high half. The halves are
            // merged with OR, which relies on the buffer starting at zero.
            if (bitsPerPixel == 8)
                colourBits[row * colourRow + std::size_t(x)] = index;
            else
                colourBits[row * colourRow + std::size_t(x / 2)] |= std::uint8_t(x % 2 ? index : index << 4);
        }
    }

    IconImage image;
    image.size = size;
    image.bitsPerPixel = bitsPerPixel;
    std::vector<std::uint8_t>& out = image.dib;
    put32(out, 40);
    put32(out, std::uint32_t(size));
    put32(out, std::uint32_t(size * 2)); // colour bits and mask stacked
    put16(out, 1);
    put16(out, unsigned(bitsPerPixel));
    put32(out, 0); // uncompressed
    put32(out, std::uint32_t(colourBits.size() + maskBits.size()));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // The colour count in the header was left at zero, which means a full table, so 16 or 256
    // entries must follow. Each is stored blue, green, red and a zero byte.
    for (std::size_t i = 0; i < (std::size_t(1) << bitsPerPixel); ++i) {
        out.push_back(palette[i].b);
        out.push_back(palette[i].g);
        out.push_back(palette[i].r);
        out.push_back(0);
    }
    out.insert(out.end(), colourBits.begin(), colourBits.end());
    out.insert(out.end(), maskBits.begin(), maskBits.end());
    return image;
}

std::vector<std::uint8_t> IconWriter::iconFile(const std::vector<IconImage>& images)
{
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, unsigned(images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image: with two images
    // the first lies at offset 38.
    std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
    for (const IconImage& image : images) {
        // A size of 256 wraps to 0 in this byte, which is how the icon format writes 256.
        out.push_back(std::uint8_t(image.size));
        out.push_back(std::uint8_t(image.size));
        out.push_back(image.bitsPerPixel == 8 ? 0 : 16);
        out.push_back(0);
        put16(out, 0); // planes and bit count left to the DIB header
        put16(out, 0);
        put32(out, std::uint32_t(image.dib.size()));
        put32(out, offset);
        offset += std::uint32_t(image.dib.size());
    }
    for (const IconImage& image : images)
        out.insert(out.end(), image.dib.begin(), image.dib.end());
    return out;
}

// Entries here are 14 bytes, not 16: they end in a 16-bit resource id where the file's entries
// have a 32-bit offset, so the two layouts can't share a loop unchanged.
std::vector<std::uint8_t> IconWriter::groupResource(const std::vector<IconImage>& images, int firstId)
{
    std::vector<std::uint8_t> out;
    put16(out, 0);
    put16(out, 1);
    put16(out, unsigned(images.size()));
    int id = firstId;
    for (const IconImage& image : images) {
        out.push_back(std::uint8_t(image.size));
        out.push_back(std::uint8_t(image.size));
        out.push_back(image.bitsPerPixel == 8 ? 0 : 16);
        out.push_back(0);
        put16(out, 1);
        put16(out, unsigned(image.bitsPerPixel));
        put32(out, std::uint32_t(image.dib.size()));
        put16(out, unsigned(id++));
    }
    return out;
}

} // namespace ondessa::tools

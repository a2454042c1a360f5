/*
 * Converts between PNG files and ScreenImage through libpng's simplified API. Both directions go
 * through a packed buffer of three bytes per pixel, red first, while a ScreenImage holds one
 * 0xRRGGBB value per pixel, rows from the top. A libpng failure comes back as an Error carrying
 * the path and libpng's own message.
 */
#include "tests/e2e/wayland/PngImage.h"

#include <png.h>

#include <vector>

namespace ondessa::e2e {

Result<ScreenImage> readPngImage(const std::string& path)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return Error { "cannot read '" + path + "': " + png.message };
    // Beginning the read filled in the width and height from the header; the format must be set
    // before PNG_IMAGE_SIZE, which computes the buffer's bytes from all three.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr))
        return Error { "cannot decode '" + path + "': " + png.message };
    ScreenImage image;
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.resize(std::size_t(png.width) * png.height);
    // Bytes 0x33, 0x66, 0x99 become 0x336699.
    for (std::size_t at = 0; at < image.pixels.size(); ++at)
        image.pixels[at] = std::uint32_t(rgb[at * 3]) << 16 | std::uint32_t(rgb[at * 3 + 1]) << 8 | rgb[at * 3 + 2];
    return image;
}

Result<bool> writePngImage(const ScreenImage& image, const std::string& path)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb;
    rgb.reserve(image.pixels.size() * 3);
    for (const std::uint32_t pixel : image.pixels)
        rgb.insert(rgb.end(), { png_byte(pixel >> 16), png_byte(pixel >> 8), png_byte(pixel) });
    if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr))
        return Error { "cannot write '" + path + "': " + png.message };
    return true;
}

} // namespace ondessa::e2e

/*
 * Writes a surface as an 8-bit RGB PNG through libpng, one row at a time, leaving the alpha out.
 * The file closes itself on every return, while the libpng structures are released by hand on each
 * path. Failures come back as an error with a message.
 */
#include "tests/text/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace ondessa::tests {

Result<bool> writePng(const graphics::Surface& surface, const std::string& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file)
        return Error { "cannot create " + path };
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return Error { "libpng could not start" };
    }
    // Made before setjmp: a libpng error jumps back there, and a vector created after that point
    // would be skipped without its destructor running.
    std::vector<png_byte> row(std::size_t(surface.width()) * 3);
    // With no error handlers given, libpng reports a failure by jumping here, where setjmp then
    // returns non-zero.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Error { "libpng failed writing " + path };
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(surface.width()), png_uint_32(surface.height()), 8, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const graphics::Pixel p = surface.pixel(x, y);
            row[std::size_t(x) * 3 + 0] = graphics::redOf(p);
            row[std::size_t(x) * 3 + 1] = graphics::greenOf(p);
            row[std::size_t(x) * 3 + 2] = graphics::blueOf(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace ondessa::tests

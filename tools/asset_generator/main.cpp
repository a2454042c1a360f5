// Writes the program's pictures, background tile and icon into a folder. The output is fully
// determined by this source, so running it again reproduces the committed assets byte for byte.
//
//   ondessa_asset_generator <output folder> [--preview <folder>]
//
// --preview also writes each picture and the icon images as PPM files for viewing.

#include "tools/asset_generator/IconWriter.h"
#include "tools/asset_generator/JpegWriter.h"
#include "tools/asset_generator/Scenes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ondessa::tools;

// One row drives one pass of the picture loop in main: width and height go to the scene renderer
// and again to the encoder, the title ends up in the JPEG comment, and the fields between are
// copied unchanged into JpegSettings.
struct SaverPicture {
    int width;
    int height;
    JpegCoding coding;
    ChromaSampling chroma;
    int jfifMinorVersion;
    int dotsPerInch;
    RestartMarkers restart;
    ExtraSegments extras;
    const char* title;
};

// A row's position is both the scene index given to renderSaver and the number in the file name,
// so the third row becomes scene 2 and saver2.jpg. Reordering rows would pair sizes and titles
// with the wrong scenes, and renderSaver accepts only 0 to 8, so a tenth row needs a tenth scene.
const SaverPicture kSaverPictures[] = {
    { 337, 458, JpegCoding::Baseline, ChromaSampling::Full444, 2, 72, RestartMarkers::EveryMcuRow,
        ExtraSegments::PhotoshopCommentAdobe, "Sunset over the sea" },
    { 296, 446, JpegCoding::Baseline, ChromaSampling::Full444, 2, 72, RestartMarkers::EveryMcuRow,
        ExtraSegments::PhotoshopCommentAdobe, "Lighthouse at night" },
    { 292, 413, JpegCoding::Progressive, ChromaSampling::Full444, 2, 72, RestartMarkers::None,
        ExtraSegments::PhotoshopCommentAdobe, "Mountain lake" },
    { 260, 348, JpegCoding::Baseline, ChromaSampling::Full444, 2, 72, RestartMarkers::EveryMcuRow,
        ExtraSegments::PhotoshopCommentAdobe, "Flowers in a blue vase" },
    { 306, 467, JpegCoding::Baseline, ChromaSampling::Full444, 2, 1200, RestartMarkers::EveryMcuRow,
        ExtraSegments::PhotoshopCommentAdobe, "City at dusk" },
    { 359, 483, JpegCoding::Baseline, ChromaSampling::Full444, 2, 300, RestartMarkers::EveryMcuRow,
        ExtraSegments::PhotoshopCommentAdobe, "Balloons over the fields" },
    { 338, 450, JpegCoding::Baseline, ChromaSampling::Full444, 2, 72, RestartMarkers::EveryMcuRow,
        ExtraSegments::PhotoshopCommentAdobe, "Forest path" },
    { 300, 450, JpegCoding::Baseline, ChromaSampling::Full444, 2, 72, RestartMarkers::EveryMcuRow,
        ExtraSegments::PhotoshopCommentAdobe, "Rose window" },
    { 299, 490, JpegCoding::Baseline, ChromaSampling::Half420, 1, 300, RestartMarkers::None, ExtraSegments::None,
        "Ringed planet" },
};

// bitsPerPixel also fixes the palette length: iconPreview expects 2 to that power entries of four
// bytes.
struct IconLayout {
    int size;
    int bitsPerPixel;
};

// Directory order: the 256-colour images from small to large, then the 16-colour ones back down.
const IconLayout kIconLayout[] = { { 16, 8 }, { 32, 8 }, { 48, 8 }, { 48, 4 }, { 32, 4 }, { 16, 4 } };
constexpr int kFirstIconResourceId = 30001;

bool writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    // Binary mode keeps Windows from expanding each 0A byte into 0D 0A, which would corrupt the
    // images.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a late failure such as a full disk shows in the stream state
    // only after this. A failed open is caught by the same test below.
    out.close();
    if (!out) {
        std::fprintf(stderr, "asset_generator: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// Prefixes a binary PPM header to the pixels; a 59 x 80 picture starts with "P6", "59 80" and
// "255" on separate lines. rgb must hold three bytes per pixel, row by row from the top, as
// nothing here checks its length.
bool writePreview(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgb, int width, int height)
{
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    return writeFile(path, bytes);
}

// The icon art over a checkerboard, so the transparent corners show.
std::vector<std::uint8_t> iconPreview(const IconImage& image)
{
    const int size = image.size;
    const std::size_t paletteOffset = 40;
    // The palette has 2^bitsPerPixel four-byte entries, so the colours start at 40 + 64 = 104 for
    // 4 bits and 40 + 1024 = 1064 for 8 bits.
    const std::size_t colourOffset = paletteOffset + (std::size_t(4) << image.bitsPerPixel);
    // Rows are padded to whole 32-bit words: 48 pixels at 4 bits are 192 bits, or 24 bytes, while
    // the one-bit mask row of the same image grows from 6 bytes to 8.
    const std::size_t colourRow = std::size_t((size * image.bitsPerPixel + 31) / 32) * 4;
    const std::size_t maskOffset = colourOffset + colourRow * std::size_t(size);
    const std::size_t maskRow = std::size_t((size + 31) / 32) * 4;
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < size; ++y) {
        // The rows are stored bottom-up, so the top line of the preview comes from the last stored
        // row.
        const std::size_t row = std::size_t(size - 1 - y);
        for (int x = 0; x < size; ++x) {
            // Mask bits run from the high bit down: x = 10 reads byte 1 of the row, shifted right
            // by 5. A set bit means transparent.
            const bool transparent = (image.dib[maskOffset + row * maskRow + std::size_t(x / 8)] >> (7 - x % 8)) & 1;
            std::uint8_t index = image.dib[colourOffset + row * colourRow + std::size_t(x * image.bitsPerPixel / 8)];
            // Two pixels share a byte at 4 bits, the left one in the high half: x = 5 reads byte 2
            // and keeps its low half.
            if (image.bitsPerPixel == 4)
                index = x % 2 ? index & 0x0F : index >> 4;
            if (transparent) {
                const std::uint8_t check = ((x / 4 + y / 4) % 2) ? 200 : 160;
                rgb.insert(rgb.end(), { check, check, check });
            } else {
                const std::size_t entry = paletteOffset + std::size_t(index) * 4;
                // Palette entries are stored blue, green, red, so they are read backwards to give
                // RGB.
                rgb.insert(rgb.end(), { image.dib[entry + 2], image.dib[entry + 1], image.dib[entry] });
            }
        }
    }
    return rgb;
}

} // namespace

int main(int argc, char** argv)
{
    // The argument count is tested first, so argv[2] is read only when it exists. Bad usage
    // returns 2, a failed write 1.
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--preview")) {
        std::fprintf(stderr, "usage: %s <output folder> [--preview <folder>]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path output = argv[1];
    const std::filesystem::path preview = argc == 4 ? argv[3] : "";
    // The error code keeps create_directories from throwing. It is not inspected, since a missing
    // folder makes the later writeFile calls fail and report the path.
    std::error_code error;
    std::filesystem::create_directories(output / "icon", error);
    if (!preview.empty())
        std::filesystem::create_directories(preview, error);

    bool ok = true;
    int index = 0;
    for (const SaverPicture& picture : kSaverPictures) {
        const Canvas canvas = Scenes::renderSaver(index, picture.width, picture.height);
        const std::vector<std::uint8_t> rgb = canvas.toBytes();
        JpegSettings settings;
        settings.coding = picture.coding;
        settings.chroma = picture.chroma;
        settings.jfifMinorVersion = picture.jfifMinorVersion;
        settings.dotsPerInch = picture.dotsPerInch;
        settings.restart = picture.restart;
        settings.extras = picture.extras;
        settings.comment = std::string("Ondessa Screen Saver - ") + picture.title;
        const std::string name = "saver" + std::to_string(index);
        // The write stands to the left of && ok so that it still runs after an earlier failure;
        // one run then reports every file that could not be written.
        ok = writeFile(output / (name + ".jpg"), JpegWriter::encode(rgb, picture.width, picture.height, settings)) && ok;
        if (!preview.empty())
            ok = writePreview(preview / (name + ".ppm"), rgb, picture.width, picture.height) && ok;
        ++index;
    }

    {
        const int width = 59;
        const int height = 80;
        const std::vector<std::uint8_t> rgb = Scenes::renderTile(width, height).toBytes();
        // Only the comment is set, so the tile is encoded with the defaults of JpegSettings.
        JpegSettings settings;
        settings.comment = "Ondessa Screen Saver - background";
        ok = writeFile(output / "tile.jpg", JpegWriter::encode(rgb, width, height, settings)) && ok;
        if (!preview.empty())
            ok = writePreview(preview / "tile.ppm", rgb, width, height) && ok;
    }

    // All images are collected first because the .ico file and the group resource each describe
    // the whole set, in this order.
    std::vector<IconImage> images;
    for (const IconLayout& layout : kIconLayout)
        images.push_back(IconWriter::makeImage(Scenes::renderIcon(layout.size), layout.size, layout.bitsPerPixel));
    ok = writeFile(output / "ondessa.ico", IconWriter::iconFile(images)) && ok;
    // The .rc script takes the images and their group as separate resources.
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::string id = std::to_string(kFirstIconResourceId + int(i));
        ok = writeFile(output / "icon" / (id + ".bin"), images[i].dib) && ok;
        if (!preview.empty())
            ok = writePreview(preview / ("icon" + id + ".ppm"), iconPreview(images[i]), images[i].size, images[i].size) && ok;
    }
    ok = writeFile(output / "icon" / "group1.bin", IconWriter::groupResource(images, kFirstIconResourceId)) && ok;
    return ok ? 0 : 1;
}

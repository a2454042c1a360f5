// Build-time tool: checks the committed pictures and icon, wraps each into a picture block and
// writes them as C++ arrays for the ondessa_assets library. Any bad asset stops the build with
// a message naming the file.
//
//   ondessa_picture_block --output <file.cpp> --saver <jpg> (nine times) --tile <jpg> --icon <ico>
//   ondessa_picture_block --block <out.bin> <image>      (one raw block, for fuzzing seeds)
//
// A picture block: block length (n + 8), signature 6C 74 00 00, image length n, then the n
// image bytes; the three numbers are 32-bit little-endian.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

enum class Kind { Jpeg, Icon };

constexpr std::uint8_t kSignature[4] = { 0x6C, 0x74, 0x00, 0x00 };
constexpr std::size_t kSaverCount = 9;

[[noreturn]] void fail(const std::string& file, const std::string& problem)
{
    std::fprintf(stderr, "picture_block: %s: %s\n", file.c_str(), problem.c_str());
    std::exit(1);
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(path, "cannot be opened");
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t read32(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16
        | std::uint32_t(bytes[at + 3]) << 24;
}

std::uint16_t read16(const Bytes& bytes, std::size_t at)
{
    return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// Why `image` is not a well-formed picture of `kind`, or nothing when it is.
std::optional<std::string> imageProblem(const Bytes& image, Kind kind)
{
    if (kind == Kind::Jpeg) {
        if (image.size() < 4)
            return "too short to be a JPEG (" + std::to_string(image.size()) + " bytes)";
        if (image[0] != 0xFF || image[1] != 0xD8)
            return "not a JPEG: does not begin with FF D8";
        if (image[image.size() - 2] != 0xFF || image[image.size() - 1] != 0xD9)
            return "truncated JPEG: does not end with FF D9";
        return std::nullopt;
    }
    if (image.size() < 6 || image[0] != 0 || image[1] != 0 || image[2] != 1 || image[3] != 0)
        return "not an icon: does not begin with 00 00 01 00";
    const std::size_t count = read16(image, 4);
    if (count == 0)
        return "icon holds no images";
    if (6 + 16 * count > image.size())
        return "icon directory of " + std::to_string(count) + " entries runs past the end of the file";
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::uint64_t size = read32(image, entry + 8);
        const std::uint64_t offset = read32(image, entry + 12);
        if (size == 0 || offset < 6 + 16 * count || offset + size > image.size())
            return "icon image " + std::to_string(i + 1) + " (offset " + std::to_string(offset) + ", "
                + std::to_string(size) + " bytes) lies outside the file";
    }
    return std::nullopt;
}

Bytes makeBlock(const Bytes& image)
{
    Bytes block;
    auto put32 = [&](std::uint64_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            block.push_back(std::uint8_t(value >> shift));
    };
    put32(image.size() + 8);
    block.insert(block.end(), std::begin(kSignature), std::end(kSignature));
    put32(image.size());
    block.insert(block.end(), image.begin(), image.end());
    return block;
}

// Reads the block back the way the program will, so a wrapping fault cannot reach the binary.
void checkBlock(const Bytes& block, const std::string& file, Kind kind)
{
    if (block.size() < 12)
        fail(file, "picture block shorter than its header");
    if (!std::equal(std::begin(kSignature), std::end(kSignature), block.begin() + 4))
        fail(file, "picture block has the wrong signature");
    const std::uint64_t blockLength = read32(block, 0);
    const std::uint64_t imageLength = read32(block, 8);
    if (blockLength != imageLength + 8 || blockLength + 4 != block.size())
        fail(file, "picture block lengths disagree");
    const Bytes image(block.begin() + 12, block.end());
    if (const auto problem = imageProblem(image, kind))
        fail(file, "picture block holds a bad image: " + *problem);
}

Bytes blockFor(const std::string& path, Kind kind)
{
    const Bytes image = readFile(path);
    if (const auto problem = imageProblem(image, kind))
        fail(path, *problem);
    if (image.size() > 0xFFFFFFF0u)
        fail(path, "too large for a picture block");
    Bytes block = makeBlock(image);
    checkBlock(block, path, kind);
    return block;
}

void writeArray(std::string& out, const std::string& name, const Bytes& block)
{
    out += "alignas(4) const std::uint8_t " + name + "[" + std::to_string(block.size()) + "] = {";
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (i % 20 == 0)
            out += "\n   ";
        out += " " + std::to_string(block[i]) + ",";
    }
    out += "\n};\n\n";
}

int writeRawBlock(const std::string& output, const std::string& input)
{
    const Bytes image = readFile(input);
    const Kind kind = image.size() >= 2 && image[0] == 0xFF && image[1] == 0xD8 ? Kind::Jpeg : Kind::Icon;
    const Bytes block = blockFor(input, kind);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    if (!out)
        fail(output, "cannot be written");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--block")
        return writeRawBlock(args[1], args[2]);

    std::string output;
    std::vector<std::string> savers;
    std::string tile;
    std::string icon;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--output")
            output = args[i + 1];
        else if (args[i] == "--saver")
            savers.push_back(args[i + 1]);
        else if (args[i] == "--tile")
            tile = args[i + 1];
        else if (args[i] == "--icon")
            icon = args[i + 1];
        else
            fail(args[i], "unknown option");
    }
    if (args.size() % 2 != 0 || output.empty() || savers.size() != kSaverCount || tile.empty() || icon.empty()) {
        std::fprintf(stderr, "usage: ondessa_picture_block --output <file.cpp> --saver <jpg> (x%zu) --tile <jpg> "
                             "--icon <ico>\n       ondessa_picture_block --block <out.bin> <image>\n",
            kSaverCount);
        return 2;
    }

    std::string source = "// Generated by ondessa_picture_block from the files in assets/. Do not edit.\n"
                         "#include <cstdint>\n#include <span>\n\nnamespace ondessa::assets::blocks {\n\n";
    for (std::size_t i = 0; i < savers.size(); ++i)
        writeArray(source, "kSaver" + std::to_string(i), blockFor(savers[i], Kind::Jpeg));
    writeArray(source, "kTileData", blockFor(tile, Kind::Jpeg));
    writeArray(source, "kIconData", blockFor(icon, Kind::Icon));
    source += "extern const std::span<const std::uint8_t> kSavers[" + std::to_string(kSaverCount) + "] = {";
    for (std::size_t i = 0; i < savers.size(); ++i)
        source += (i ? ", kSaver" : " kSaver") + std::to_string(i);
    source += " };\nextern const std::span<const std::uint8_t> kTile = kTileData;\n"
              "extern const std::span<const std::uint8_t> kIcon = kIconData;\n\n"
              "} // namespace ondessa::assets::blocks\n";

    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << source;
    out.close();
    if (!out)
        fail(output, "cannot be written");
    return 0;
}

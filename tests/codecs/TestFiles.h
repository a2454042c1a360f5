/*
 * Loads whole asset files into byte vectors and writes little-endian numbers into bytes that
 * already exist, which makeBlock uses to put a header before an image.
 */
#pragma once
// Reading the committed assets and small byte-building helpers for the codec tests.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ondessa::codecs::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readAsset(const std::string& name)
{
    std::ifstream in(std::string(ONDESSA_ASSET_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void put16(Bytes& out, std::size_t at, unsigned value)
{
    out[at] = std::uint8_t(value);
    out[at + 1] = std::uint8_t(value >> 8);
}

inline void put32(Bytes& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

inline Bytes makeBlock(const Bytes& image)
{
    Bytes block(12);
    // The first field counts the image and the eight header bytes after it: a 4-byte image stores
    // 12 here and 4 at offset 8, 16 bytes in all.
    put32(block, 0, std::uint32_t(image.size() + 8));
    block[4] = 0x6C;
    block[5] = 0x74;
    put32(block, 8, std::uint32_t(image.size()));
    block.insert(block.end(), image.begin(), image.end());
    return block;
}

} // namespace ondessa::codecs::testing

#pragma once
// Files read as bytes (empty when missing), for tests that inspect the committed assets and
// what the build makes of them.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ondessa::assets {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes readAsset(const std::string& name)
{
    return readFile(std::string(ONDESSA_ASSET_DIR) + "/" + name);
}

} // namespace ondessa::assets

#pragma once
// The committed asset files, read as bytes (empty when missing), for tests that inspect them.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ondessa::assets {

using Bytes = std::vector<std::uint8_t>;

inline Bytes readAsset(const std::string& name)
{
    std::ifstream in(std::string(ONDESSA_ASSET_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace ondessa::assets

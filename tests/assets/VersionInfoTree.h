#pragma once
// Reads the data of an RT_VERSION resource as the tree of blocks it is: each block has a
// length, a value length, a type (binary or text), a UTF-16 key, a value and child blocks.
// Fails with an error naming the block and offset on anything malformed or truncated.

#include "platform/core/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ondessa::assets {

enum class VersionValueType { Binary, Text };

struct VersionBlock {
    std::string key;
    VersionValueType type = VersionValueType::Binary;
    std::vector<std::uint8_t> value; // as stored; text values are UTF-16 with their NUL
    std::vector<VersionBlock> children;
};

class VersionInfoTree {
public:
    static Result<VersionBlock> parse(std::span<const std::uint8_t> bytes);
    // A text block's value decoded to UTF-8, without its NUL.
    static Result<std::string> text(const VersionBlock& block);
};

} // namespace ondessa::assets

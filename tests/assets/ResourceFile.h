#pragma once
// Reads a compiled Windows resource file (.res, what windres -O res writes): the empty entry it
// must start with, then each resource's type, name, header fields and data. Fails with an
// error naming the entry and offset on anything malformed or truncated; never reads past the end.

#include "platform/core/Result.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ondessa::assets {

// A resource type or name: a numeric id or a string.
using ResourceName = std::variant<std::uint16_t, std::string>;

struct ResourceEntry {
    ResourceName type;
    ResourceName name;
    std::uint32_t dataVersion = 0;
    std::uint16_t memoryFlags = 0;
    std::uint16_t languageId = 0;
    std::uint32_t version = 0;
    std::uint32_t characteristics = 0;
    std::vector<std::uint8_t> data;
};

class ResourceFile {
public:
    // The resources after the leading empty entry, in file order.
    static Result<std::vector<ResourceEntry>> parse(std::span<const std::uint8_t> bytes);
};

} // namespace ondessa::assets

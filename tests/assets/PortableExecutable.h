#pragma once
// Reads what the tests check of a Windows executable (PE32 or PE32+): its headers' machine,
// format and subsystem, its resources (type, name, language, data) and the DLLs it imports.
// Every offset, address and count is checked against the file; anything malformed or truncated
// is an error naming the structure and where it lies, never a read past the end.

#include "platform/core/Result.h"
#include "tests/assets/ResourceFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ondessa::assets {

struct ExecutableContents {
    std::uint16_t machine = 0; // 0x8664 for x86-64
    std::uint16_t format = 0; // the optional header's magic: 0x10B PE32, 0x20B PE32+
    std::uint16_t subsystem = 0; // 2 GUI, 3 console
    std::vector<ResourceEntry> resources; // in directory order; language in languageId
    std::vector<std::string> importedLibraries;
    std::vector<std::string> delayLoadedLibraries;
};

class PortableExecutable {
public:
    static Result<ExecutableContents> parse(std::span<const std::uint8_t> bytes);
};

} // namespace ondessa::assets

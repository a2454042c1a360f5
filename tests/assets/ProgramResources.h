#pragma once
// What every build of the program's Windows resources must hold, read from the compiled
// resource script or from the built .scr alike: exactly the six icon images (byte for byte
// those of ondessa.ico), their group and the version record. Each check reports through
// GoogleTest's non-fatal failures.

#include "tests/assets/ResourceFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ondessa::assets {

constexpr std::uint16_t kIconType = 3;
constexpr std::uint16_t kGroupIconType = 14;
constexpr std::uint16_t kVersionType = 16;
constexpr std::uint16_t kEnglishUnitedStates = 0x0409;
constexpr std::uint16_t kUnicodeCodePage = 0x04B0;

std::string describeResourceName(const ResourceName& name);
// The one resource of this type and id, or a failure and null.
const ResourceEntry* findResource(const std::vector<ResourceEntry>& entries, std::uint16_t type, std::uint16_t id);

void expectExactlyTheProgramResources(const std::vector<ResourceEntry>& entries);
void expectIconImagesOf(const std::vector<ResourceEntry>& entries, const std::vector<std::uint8_t>& iconFile);
void expectIconGroup(const std::vector<ResourceEntry>& entries);
void expectVersionRecord(const std::vector<ResourceEntry>& entries);

} // namespace ondessa::assets

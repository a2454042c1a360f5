// assets/vantor1.rc compiled by windres: exactly the icon images, their group and the version
// record the Windows build needs, with the icon bytes and texts the rest of the program uses.

#include "tests/assets/AssetFiles.h"
#include "tests/assets/ProgramResources.h"
#include "tests/assets/ResourceFile.h"
#include "tests/assets/VersionInfoTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ondessa::assets {
namespace {

class ResourceScript : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_file = readFile(ONDESSA_RESOURCE_FILE);
        Result<std::vector<ResourceEntry>> entries = ResourceFile::parse(s_file);
        s_parseError = entries ? "" : entries.error().message;
        if (entries)
            s_entries = std::move(entries).value();
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_file.empty()) << "cannot read " << ONDESSA_RESOURCE_FILE;
        ASSERT_EQ(s_parseError, "");
    }

    static inline Bytes s_file;
    static inline std::vector<ResourceEntry> s_entries;
    static inline std::string s_parseError;
};

TEST_F(ResourceScript, HoldsExactlyTheIconsTheirGroupAndTheVersion)
{
    expectExactlyTheProgramResources(s_entries);
}

TEST_F(ResourceScript, IconImagesAreTheIconFilesImagesByteForByte)
{
    expectIconImagesOf(s_entries, readAsset("ondessa.ico"));
}

TEST_F(ResourceScript, GroupListsTheSixImagesInOrder)
{
    expectIconGroup(s_entries);
}

TEST_F(ResourceScript, VersionRecordHoldsTheFixedInfoAndTheProductTexts)
{
    expectVersionRecord(s_entries);
}

// Cutting the file or the version record anywhere must give an error, never a read past the end.
TEST_F(ResourceScript, ReadersRejectEveryTruncation)
{
    for (std::size_t length = 0; length < s_file.size(); ++length) {
        const Result<std::vector<ResourceEntry>> entries =
            ResourceFile::parse(std::span<const std::uint8_t>(s_file).first(length));
        // A cut between two entries leaves a well-formed, shorter file.
        if (entries) {
            EXPECT_LT(entries.value().size(), s_entries.size()) << "cut at " << length;
        }
    }
    const ResourceEntry* version = findResource(s_entries, kVersionType, 1);
    ASSERT_NE(version, nullptr);
    for (std::size_t length = 0; length < version->data.size(); ++length)
        EXPECT_FALSE(VersionInfoTree::parse(std::span<const std::uint8_t>(version->data).first(length)))
            << "cut at " << length;
}

struct Damage {
    const char* name;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    const char* message;
};

Bytes damaged(Bytes bytes, const Damage& damage)
{
    std::copy(damage.bytes.begin(), damage.bytes.end(), bytes.begin() + std::ptrdiff_t(damage.offset));
    return bytes;
}

TEST_F(ResourceScript, ResourceReaderNamesTheDamage)
{
    // Offsets in the file: the empty entry, then icon 30001's header at 32.
    const Damage cases[] = {
        { "not a resource file", 8, { 3 }, "not a .res file: the first entry is not the empty 32-byte one" },
        { "data size past the end", 32, { 0xFF, 0xFF, 0xFF, 0x7F }, "entry 1 (offset 32) data at offset 64 needs" },
        { "header size wrong", 36, { 36 }, "entry 1 (offset 32): header size says 36 bytes but the header has 32" },
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        const Result<std::vector<ResourceEntry>> entries = ResourceFile::parse(damaged(s_file, damage));
        ASSERT_FALSE(entries);
        EXPECT_NE(entries.error().message.find(damage.message), std::string::npos) << entries.error().message;
    }
}

TEST_F(ResourceScript, VersionReaderNamesTheDamage)
{
    const ResourceEntry* version = findResource(s_entries, kVersionType, 1);
    ASSERT_NE(version, nullptr);
    // Offsets in the record: the root at 0, StringFileInfo at 92, its table at 128, and the
    // table's first string, Comments, at 152 with its value from 176.
    const Damage cases[] = {
        { "child longer than its parent", 92, { 0xFF, 0x7F }, "version block at offset 92: its length 32767 runs past" },
        { "length shorter than the key", 128, { 8, 0 }, "version block at offset 128: its length 8 does not cover" },
        { "unknown type", 156, { 2 }, "version block at offset 152: type 2 is neither binary (0) nor text (1)" },
        { "unpaired surrogate in a text", 176, { 0x00, 0xD8 }, "has an unpaired surrogate" },
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        const Result<VersionBlock> root = VersionInfoTree::parse(damaged(version->data, damage));
        std::string message = root ? "" : root.error().message;
        if (root) {
            const VersionBlock& comments = root.value().children.at(0).children.at(0).children.at(0);
            const Result<std::string> text = VersionInfoTree::text(comments);
            message = text ? "" : text.error().message;
        }
        ASSERT_NE(message, "");
        EXPECT_NE(message.find(damage.message), std::string::npos) << message;
    }
}

} // namespace
} // namespace ondessa::assets

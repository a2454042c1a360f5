// assets/vantor1.rc compiled by windres: exactly the icon images, their group and the version
// record the Windows build needs, with the icon bytes and texts the rest of the program uses.

#include "assets/ProductInfo.h"
#include "tests/assets/LittleEndianReader.h"
#include "tests/assets/ResourceFile.h"
#include "tests/assets/VersionInfoTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ondessa::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kIconType = 3;
constexpr std::uint16_t kGroupIconType = 14;
constexpr std::uint16_t kVersionType = 16;
constexpr std::uint16_t kEnglishUnitedStates = 0x0409;
constexpr std::uint16_t kUnicodeCodePage = 0x04B0;

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string describe(const ResourceName& name)
{
    if (const auto* id = std::get_if<std::uint16_t>(&name))
        return std::to_string(*id);
    return "\"" + std::get<std::string>(name) + "\"";
}

// The icon images as ondessa.ico holds them, in its directory order.
struct IconImage {
    std::uint16_t id;
    std::uint8_t size;
    std::uint8_t colourCount;
    std::uint16_t bitCount;
    std::uint32_t bytes;
    std::uint32_t offset;
};

const IconImage kIcons[] = {
    { 30001, 16, 0, 8, 1384, 102 },
    { 30002, 32, 0, 8, 2216, 1486 },
    { 30003, 48, 0, 8, 3752, 3702 },
    { 30004, 48, 16, 4, 1640, 7454 },
    { 30005, 32, 16, 4, 744, 9094 },
    { 30006, 16, 16, 4, 296, 9838 },
};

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

    // The one resource of this type and id (a failed assertion if there is none).
    static const ResourceEntry* find(std::uint16_t type, std::uint16_t id)
    {
        for (const ResourceEntry& entry : s_entries)
            if (entry.type == ResourceName { type } && entry.name == ResourceName { id })
                return &entry;
        ADD_FAILURE() << "no resource of type " << type << " and id " << id;
        return nullptr;
    }

    static inline Bytes s_file;
    static inline std::vector<ResourceEntry> s_entries;
    static inline std::string s_parseError;
};

TEST_F(ResourceScript, HoldsExactlyTheIconsTheirGroupAndTheVersion)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const ResourceEntry& entry : s_entries) {
        found.emplace_back(describe(entry.type), describe(entry.name));
        EXPECT_EQ(entry.languageId, kEnglishUnitedStates) << describe(entry.type) << "/" << describe(entry.name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::pair<std::string, std::string>> expected;
    for (const IconImage& icon : kIcons)
        expected.emplace_back(std::to_string(kIconType), std::to_string(icon.id));
    expected.emplace_back(std::to_string(kGroupIconType), "1");
    expected.emplace_back(std::to_string(kVersionType), "1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST_F(ResourceScript, IconImagesAreTheIconFilesImagesByteForByte)
{
    const Bytes icon = readFile(std::string(ONDESSA_ASSET_DIR) + "/ondessa.ico");
    ASSERT_EQ(icon.size(), 10134u);
    for (const IconImage& image : kIcons) {
        SCOPED_TRACE("icon " + std::to_string(image.id));
        const ResourceEntry* entry = find(kIconType, image.id);
        ASSERT_NE(entry, nullptr);
        ASSERT_LE(image.offset + image.bytes, icon.size());
        EXPECT_EQ(entry->data, Bytes(icon.begin() + image.offset, icon.begin() + image.offset + image.bytes));
    }
}

TEST_F(ResourceScript, GroupListsTheSixImagesInOrder)
{
    const ResourceEntry* group = find(kGroupIconType, 1);
    ASSERT_NE(group, nullptr);
    LittleEndianReader reader(group->data);
    EXPECT_EQ(reader.read16("reserved"), 0u);
    EXPECT_EQ(reader.read16("type"), 1u);
    EXPECT_EQ(reader.read16("count"), 6u);
    for (const IconImage& image : kIcons) {
        SCOPED_TRACE("entry for icon " + std::to_string(image.id));
        const std::span<const std::uint8_t> entry = reader.readBytes(4, "width, height, colours, reserved");
        ASSERT_FALSE(reader.error()) << reader.error()->message;
        EXPECT_EQ(entry[0], image.size);
        EXPECT_EQ(entry[1], image.size);
        EXPECT_EQ(entry[2], image.colourCount);
        EXPECT_EQ(entry[3], 0u);
        EXPECT_EQ(reader.read16("planes"), 1u);
        EXPECT_EQ(reader.read16("bit count"), image.bitCount);
        EXPECT_EQ(reader.read32("bytes"), image.bytes);
        EXPECT_EQ(reader.read16("id"), image.id);
    }
    EXPECT_FALSE(reader.error()) << reader.error()->message;
    EXPECT_EQ(reader.remaining(), 0u);
}

// The block under `parent` with this key, or a failed assertion.
const VersionBlock* child(const VersionBlock& parent, const std::string& key)
{
    for (const VersionBlock& block : parent.children)
        if (block.key == key)
            return &block;
    ADD_FAILURE() << "\"" << parent.key << "\" has no block \"" << key << "\"";
    return nullptr;
}

std::vector<std::string> keys(const VersionBlock& parent)
{
    std::vector<std::string> names;
    for (const VersionBlock& block : parent.children)
        names.push_back(block.key);
    return names;
}

TEST_F(ResourceScript, VersionRecordHoldsTheFixedInfoAndTheProductTexts)
{
    const ResourceEntry* resource = find(kVersionType, 1);
    ASSERT_NE(resource, nullptr);
    Result<VersionBlock> parsed = VersionInfoTree::parse(resource->data);
    ASSERT_TRUE(parsed) << parsed.error().message;
    const VersionBlock& root = parsed.value();
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    EXPECT_EQ(root.type, VersionValueType::Binary);

    ASSERT_EQ(root.value.size(), 52u);
    LittleEndianReader fixed(root.value);
    EXPECT_EQ(fixed.read32("signature"), 0xFEEF04BDu);
    EXPECT_EQ(fixed.read32("structure version"), 0x00010000u);
    EXPECT_EQ(fixed.read32("file version, high"), 0x00010000u); // 1.0
    EXPECT_EQ(fixed.read32("file version, low"), 0u); // .0.0
    EXPECT_EQ(fixed.read32("product version, high"), 0x00010000u);
    EXPECT_EQ(fixed.read32("product version, low"), 0u);
    EXPECT_EQ(fixed.read32("flags mask"), 0u);
    EXPECT_EQ(fixed.read32("flags"), 0u);
    EXPECT_EQ(fixed.read32("OS"), 4u); // VOS__WINDOWS32
    EXPECT_EQ(fixed.read32("type"), 1u); // VFT_APP
    EXPECT_EQ(fixed.read32("subtype"), 0u);
    EXPECT_EQ(fixed.read32("date, high"), 0u);
    EXPECT_EQ(fixed.read32("date, low"), 0u);

    EXPECT_EQ(keys(root), (std::vector<std::string> { "StringFileInfo", "VarFileInfo" }));
    const VersionBlock* strings = child(root, "StringFileInfo");
    ASSERT_NE(strings, nullptr);
    EXPECT_EQ(keys(*strings), std::vector<std::string> { "040904B0" });
    const VersionBlock* table = child(*strings, "040904B0");
    ASSERT_NE(table, nullptr);
    const std::pair<std::string, std::string> expected[] = {
        { "Comments", "More screensavers at " + std::string(kMakerWebAddress) },
        { "CompanyName", std::string(kCompanyName) },
        { "FileDescription", std::string(kFileDescription) },
        { "ProductName", std::string(kProductName) },
        { "FileVersion", std::string(kVersion) },
        { "ProductVersion", std::string(kVersion) },
        { "InternalName", std::string(kInternalName) },
        { "OriginalFilename", std::string(kOriginalFilename) },
    };
    std::vector<std::pair<std::string, std::string>> found;
    for (const VersionBlock& value : table->children) {
        Result<std::string> text = VersionInfoTree::text(value);
        found.emplace_back(value.key, text ? text.value() : "<" + text.error().message + ">");
        EXPECT_TRUE(value.children.empty()) << value.key;
    }
    EXPECT_EQ(found, std::vector(std::begin(expected), std::end(expected)));

    const VersionBlock* variables = child(root, "VarFileInfo");
    ASSERT_NE(variables, nullptr);
    EXPECT_EQ(keys(*variables), std::vector<std::string> { "Translation" });
    const VersionBlock* translation = child(*variables, "Translation");
    ASSERT_NE(translation, nullptr);
    EXPECT_EQ(translation->type, VersionValueType::Binary);
    ASSERT_EQ(translation->value.size(), 4u);
    LittleEndianReader pair(translation->value);
    EXPECT_EQ(pair.read16("language"), kEnglishUnitedStates);
    EXPECT_EQ(pair.read16("code page"), kUnicodeCodePage);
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
    const ResourceEntry* version = find(kVersionType, 1);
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
    const ResourceEntry* version = find(kVersionType, 1);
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

/*
 * Checks that a list of resources is exactly what the program should carry: its icon images, the
 * group that lists them and the version record. The checks take resources that have already been
 * read, so they do not depend on the kind of file these came from. One table of icon facts serves
 * the list of expected ids, the image data and the group entries. Lookups record a test failure
 * and return null, and callers then stop with an assertion before using the pointer.
 */
#include "tests/assets/ProgramResources.h"

#include "assets/ProductInfo.h"
#include "tests/assets/LittleEndianReader.h"
#include "tests/assets/VersionInfoTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace ondessa::assets {

namespace {

// The icon images as ondessa.ico holds them, in its directory order.
struct IconImage {
    std::uint16_t id;
    std::uint8_t size;
    // 0 stands for 256 colours, which the one-byte field cannot hold.
    std::uint8_t colourCount;
    std::uint16_t bitCount;
    std::uint32_t bytes;
    // Counts from the start of the icon file, and is used to cut out the bytes that each resource
    // must match.
    std::uint32_t offset;
};

// The order matters: the group's entries are read one after another and compared with these rows
// in turn.
const IconImage kIcons[] = {
    { 30001, 16, 0, 8, 1384, 102 },
    { 30002, 32, 0, 8, 2216, 1486 },
    { 30003, 48, 0, 8, 3752, 3702 },
    { 30004, 48, 16, 4, 1640, 7454 },
    { 30005, 32, 16, 4, 744, 9094 },
    { 30006, 16, 16, 4, 296, 9838 },
};

// The block under `parent` with this key, or a failure and null.
const VersionBlock* child(const VersionBlock& parent, const std::string& key)
{
    for (const VersionBlock& block : parent.children)
        if (block.key == key)
            return &block;
    // This records the failure but does not end the test, so the null still has to be checked by
    // the caller.
    ADD_FAILURE() << "\"" << parent.key << "\" has no block \"" << key << "\"";
    return nullptr;
}

// Keeps file order, so comparing the result catches missing, extra and reordered blocks alike.
std::vector<std::string> keys(const VersionBlock& parent)
{
    std::vector<std::string> names;
    for (const VersionBlock& block : parent.children)
        names.push_back(block.key);
    return names;
}

} // namespace

std::string describeResourceName(const ResourceName& name)
{
    if (const auto* id = std::get_if<std::uint16_t>(&name))
        return std::to_string(*id);
    // The quotes keep a resource named by the string 1 apart from one with the number 1.
    return "\"" + std::get<std::string>(name) + "\"";
}

const ResourceEntry* findResource(const std::vector<ResourceEntry>& entries, std::uint16_t type, std::uint16_t id)
{
    // Both sides are compared as numeric names, so a resource named by a string never matches. The
    // language is not looked at, and the first match wins. The pointer refers into the caller's
    // list and is valid only while that list is unchanged.
    for (const ResourceEntry& entry : entries)
        if (entry.type == ResourceName { type } && entry.name == ResourceName { id })
            return &entry;
    ADD_FAILURE() << "no resource of type " << type << " and id " << id;
    return nullptr;
}

void expectExactlyTheProgramResources(const std::vector<ResourceEntry>& entries)
{
    std::vector<std::pair<std::string, std::string>> found;
    for (const ResourceEntry& entry : entries) {
        found.emplace_back(describeResourceName(entry.type), describeResourceName(entry.name));
        EXPECT_EQ(entry.languageId, kEnglishUnitedStates)
            << describeResourceName(entry.type) << "/" << describeResourceName(entry.name);
    }
    // Both lists are sorted as text, so the order in the file does not matter, while a duplicate
    // or an extra resource still makes them differ.
    std::sort(found.begin(), found.end());
    std::vector<std::pair<std::string, std::string>> expected;
    for (const IconImage& icon : kIcons)
        expected.emplace_back(std::to_string(kIconType), std::to_string(icon.id));
    expected.emplace_back(std::to_string(kGroupIconType), "1");
    expected.emplace_back(std::to_string(kVersionType), "1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

void expectIconImagesOf(const std::vector<ResourceEntry>& entries, const std::vector<std::uint8_t>& iconFile)
{
    // The table's offsets hold only for this exact file; its last image ends at 9838 + 296 =
    // 10134.
    ASSERT_EQ(iconFile.size(), 10134u);
    for (const IconImage& image : kIcons) {
        SCOPED_TRACE("icon " + std::to_string(image.id));
        const ResourceEntry* entry = findResource(entries, kIconType, image.id);
        ASSERT_NE(entry, nullptr);
        ASSERT_LE(image.offset + image.bytes, iconFile.size());
        EXPECT_EQ(entry->data, std::vector<std::uint8_t>(iconFile.begin() + image.offset,
                                   iconFile.begin() + image.offset + image.bytes));
    }
}

void expectIconGroup(const std::vector<ResourceEntry>& entries)
{
    const ResourceEntry* group = findResource(entries, kGroupIconType, 1);
    ASSERT_NE(group, nullptr);
    LittleEndianReader reader(group->data);
    EXPECT_EQ(reader.read16("reserved"), 0u);
    EXPECT_EQ(reader.read16("type"), 1u);
    EXPECT_EQ(reader.read16("count"), 6u);
    for (const IconImage& image : kIcons) {
        SCOPED_TRACE("entry for icon " + std::to_string(image.id));
        const std::span<const std::uint8_t> entry = reader.readBytes(4, "width, height, colours, reserved");
        // A failed read gives an empty span, so this must stop the test before the four bytes are
        // indexed.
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
    // Six bytes of header and six entries of 14 make 90; anything left over means the group is
    // longer than its count says.
    EXPECT_EQ(reader.remaining(), 0u);
}

void expectVersionRecord(const std::vector<ResourceEntry>& entries)
{
    const ResourceEntry* resource = findResource(entries, kVersionType, 1);
    ASSERT_NE(resource, nullptr);
    Result<VersionBlock> parsed = VersionInfoTree::parse(resource->data);
    ASSERT_TRUE(parsed) << parsed.error().message;
    // Refers into the parsed result, as do the block pointers taken from it below, so that result
    // has to stay in scope to the end.
    const VersionBlock& root = parsed.value();
    EXPECT_EQ(root.key, "VS_VERSION_INFO");
    EXPECT_EQ(root.type, VersionValueType::Binary);

    // Thirteen 32-bit fields make 52 bytes. With the size settled here, none of the thirteen reads
    // below can run short.
    ASSERT_EQ(root.value.size(), 52u);
    LittleEndianReader fixed(root.value);
    EXPECT_EQ(fixed.read32("signature"), 0xFEEF04BDu);
    EXPECT_EQ(fixed.read32("structure version"), 0x00010000u);
    // Each half of a version packs two 16-bit numbers, the more significant one in the upper bits,
    // so 1.0 is 0x00010000.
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
    // The key is the language and the code page in hexadecimal: 0409 is US English and 04B0 is
    // 1200, Unicode.
    EXPECT_EQ(keys(*strings), std::vector<std::string> { "040904B0" });
    const VersionBlock* table = child(*strings, "040904B0");
    ASSERT_NE(table, nullptr);
    // Listed in the order the record must have them, because the comparison below is between
    // sequences.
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
        // Text that cannot be decoded is replaced by its error message in angle brackets, so the
        // comparison shows it beside its key and the other values are still checked.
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
    // Two 16-bit numbers, the language first and then the code page.
    ASSERT_EQ(translation->value.size(), 4u);
    LittleEndianReader pair(translation->value);
    EXPECT_EQ(pair.read16("language"), kEnglishUnitedStates);
    EXPECT_EQ(pair.read16("code page"), kUnicodeCodePage);
}

} // namespace ondessa::assets

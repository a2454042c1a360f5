/*
 * Turns the bytes of a Windows executable into its header fields, resources and imported DLL
 * names. The headers are read in file order up to the section table, which is then used to
 * translate the addresses that the data directories hold into file offsets. With that translation
 * in place, the resource tree is walked recursively and the two import tables are read entry by
 * entry. The steps depend on each other in that order, and an error ends the parse with no partial
 * contents.
 */
#include "tests/assets/PortableExecutable.h"

#include "tests/assets/LittleEndianReader.h"

#include <optional>

namespace ondessa::assets {

namespace {

constexpr std::uint32_t kPeSignature = 0x00004550; // "PE\0\0"
constexpr std::uint16_t kPe32 = 0x10B;
constexpr std::uint16_t kPe32Plus = 0x20B;
// These three are positions in the optional header's list of data directories.
constexpr std::size_t kImportDirectory = 1;
constexpr std::size_t kResourceDirectory = 2;
constexpr std::size_t kDelayImportDirectory = 13;
// Has two uses in the resource tree: in a name field it marks an offset to a string rather than an
// id, and in a target field it marks a subdirectory rather than a data entry.
constexpr std::uint32_t kHighBit = 0x80000000;

// Says that rawSize bytes at rawOffset in the file appear at virtualAddress in memory. The virtual
// size is not kept, so an address beyond the bytes stored in the file resolves to nothing.
struct Section {
    std::string name;
    std::uint32_t virtualAddress = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

// An address of 0 means the file has no such table.
struct DataDirectory {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
};

// Writes upper-case digits without leading zeros: 0x10B stays three digits long, and 0 gives 0x0
// because the last digit is always written.
std::string hex(std::uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        const unsigned digit = value >> shift & 0xF;
        started = started || digit != 0 || shift == 0;
        if (started)
            text += digits[digit];
    }
    return text;
}

// Translates memory addresses into the file's bytes. It views the caller's bytes without copying
// them. Every section passed in must already have been checked to lie inside the file, because the
// lookup takes its subspan without checking again.
class Image {
public:
    Image(std::span<const std::uint8_t> bytes, std::vector<Section> sections)
        : m_bytes(bytes)
        , m_sections(std::move(sections))
    {
    }

    // The file's bytes from this address to the end of its section's data in the file.
    Result<std::span<const std::uint8_t>> from(std::uint32_t address, const std::string& what) const
    {
        // The first section whose stored data covers the address is used. With a section at
        // 0x1000, 0x200 bytes long and stored at 0x400, address 0x1010 gives offset 0x410 and the
        // 0x1F0 bytes left. The sums are done in 64 bits so that values near the 32-bit limit do
        // not wrap.
        for (const Section& section : m_sections) {
            const std::uint64_t start = section.virtualAddress;
            if (address < start || address >= start + section.rawSize)
                continue;
            const std::uint64_t offset = section.rawOffset + (address - start);
            return m_bytes.subspan(std::size_t(offset), std::size_t(section.rawSize - (address - start)));
        }
        return Error { what + " at address " + hex(address) + " lies in no section's data" };
    }

    // The whole range must lie in one section's stored data. A size of 0 still needs an address
    // that some section covers.
    Result<std::span<const std::uint8_t>> range(std::uint32_t address, std::uint32_t size, const std::string& what) const
    {
        Result<std::span<const std::uint8_t>> bytes = from(address, what);
        if (!bytes)
            return bytes;
        if (bytes.value().size() < size)
            return Error { what + " at address " + hex(address) + " of " + std::to_string(size)
                + " bytes runs past its section's data" };
        return bytes.value().first(size);
    }

    Result<std::string> text(std::uint32_t address, const std::string& what) const
    {
        Result<std::span<const std::uint8_t>> bytes = from(address, what);
        if (!bytes)
            return bytes.error();
        // The reader sees only the rest of the section, so a string with no NUL before the
        // section's end is an error and does not run on into the next one.
        LittleEndianReader reader(bytes.value());
        std::string value = reader.readBytesUntilNul(what);
        if (reader.error())
            return *reader.error();
        return value;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::vector<Section> m_sections;
};

// The names of the DLLs in an import table (`stride` bytes a descriptor, the name's address
// at `nameField`), which ends with a descriptor of zeros.
Result<std::vector<std::string>> readLibraryNames(const Image& image, DataDirectory directory, std::size_t stride,
    std::size_t nameField, const std::string& what)
{
    std::vector<std::string> names;
    // A file without this table is valid and yields an empty list.
    if (directory.address == 0)
        return names;
    Result<std::span<const std::uint8_t>> table = image.from(directory.address, what);
    if (!table)
        return table.error();
    LittleEndianReader reader(table.value());
    // The directory's size is not used. The loop ends at an entry of zeros or, if there is none,
    // when the reader runs out of section data, so it cannot go on for ever.
    for (std::size_t index = 0;; ++index) {
        const std::string where = what + " entry " + std::to_string(index);
        const std::span<const std::uint8_t> descriptor = reader.readBytes(stride, where);
        if (reader.error())
            return Error { reader.error()->message + " (the table has no closing empty entry)" };
        bool empty = true;
        for (std::uint8_t byte : descriptor)
            empty = empty && byte == 0;
        if (empty)
            return names;
        // A second reader on the descriptor alone lets the name field be found by its offset while
        // the table's reader stays at the next entry. Both callers pass a field that fits within
        // their stride.
        LittleEndianReader fields(descriptor);
        fields.seek(nameField, where);
        const std::uint32_t nameAddress = fields.read32(where + " name address");
        Result<std::string> name = image.text(nameAddress, where + " name");
        if (!name)
            return name.error();
        names.push_back(std::move(name).value());
    }
}

ResourceName readResourceName(LittleEndianReader& tree, std::uint32_t field, const std::string& where)
{
    // Without the high bit the field is an id. The caller has already refused values above 0xFFFF,
    // so the narrowing loses nothing.
    if (!(field & kHighBit))
        return std::uint16_t(field);
    // String offsets count from the start of the resource tree. A 16-bit count of code units comes
    // first, then the text with no NUL needed. Failures stay in the reader for the caller to
    // check.
    tree.seek(field & ~kHighBit, where + " name");
    const std::uint16_t units = tree.read16(where + " name length");
    return tree.readUtf16(units, where + " name");
}

// One level of the resource tree: type (0), name (1) or language (2). The two upper levels
// hold directories, the lowest data entries; so the walk ends after three levels whatever
// the offsets say. A sound tree visits each 8-byte entry once: `budget` stops directories
// that share their children from multiplying the walk.
std::optional<Error> readResourceLevel(const Image& image, std::span<const std::uint8_t> tree, std::uint32_t offset,
    int level, ResourceEntry entry, std::vector<ResourceEntry>& entries, std::size_t& budget)
{
    // Indexed by level, which stays within 0 to 2: a level is added only for a directory, and
    // directories are refused at level 2.
    static const char* const kLevelNames[] = { "type", "name", "language" };
    const std::string where = std::string("resource ") + kLevelNames[level] + " directory at offset " + std::to_string(offset);
    LittleEndianReader reader(tree);
    reader.seek(offset, where);
    reader.readBytes(12, where + " header");
    // Entries with string names and entries with ids follow each other in one array, so a single
    // loop covers both. The sum is made in a wider type because two 16-bit counts can exceed 16
    // bits.
    const std::size_t count = std::size_t(reader.read16(where + " named entries")) + reader.read16(where + " id entries");
    // The array begins 16 bytes into the directory, after the 12 skipped and the two counts. For
    // the root at offset 0 the entries lie at 16, 24 and so on.
    const std::size_t first = reader.position();
    for (std::size_t index = 0; index < count; ++index) {
        const std::string at = where + ", entry " + std::to_string(index);
        // The count is shared by reference across the whole recursion. A tree of 800 bytes allows
        // 100 entries in total, more than it can really hold, since its directory headers take
        // space too.
        if (budget == 0)
            return Error { at + ": the tree has more entries than its " + std::to_string(tree.size()) + " bytes hold" };
        --budget;
        reader.seek(first + index * 8, at);
        const std::uint32_t nameField = reader.read32(at + " name");
        const std::uint32_t target = reader.read32(at + " target");
        if (reader.error())
            return reader.error();
        if (nameField > 0xFFFF && !(nameField & kHighBit))
            return Error { at + ": id " + hex(nameField) + " does not fit 16 bits" };
        // The name is read through its own reader, so its seek does not disturb the one going
        // through the entries.
        LittleEndianReader names(tree);
        const ResourceName name = readResourceName(names, nameField, at);
        if (names.error())
            return names.error();
        const bool isDirectory = target & kHighBit;
        if (isDirectory != (level < 2))
            return Error { at + ": a " + (isDirectory ? "directory" : "data entry") + " where the tree holds "
                + (level < 2 ? "directories" : "data entries") };
        // The entry was passed by value, so what is set here reaches the levels below without
        // changing the caller's copy. At the lowest level it thus already holds its type and name.
        if (level == 0)
            entry.type = name;
        else if (level == 1)
            entry.name = name;
        if (isDirectory) {
            if (std::optional<Error> error = readResourceLevel(image, tree, target & ~kHighBit, level + 1, entry, entries, budget))
                return error;
            continue;
        }
        if (!std::holds_alternative<std::uint16_t>(name))
            return Error { at + ": a language must be a number" };
        entry.languageId = std::get<std::uint16_t>(name);
        LittleEndianReader data(tree);
        // The target is an offset within the tree, but the address found there is a memory address
        // and has to go through the section lookup.
        data.seek(target, at + " data entry");
        const std::uint32_t address = data.read32(at + " data address");
        const std::uint32_t size = data.read32(at + " data size");
        if (data.error())
            return data.error();
        Result<std::span<const std::uint8_t>> bytes = image.range(address, size, at + " data");
        if (!bytes)
            return bytes.error();
        // The data is copied, so the result does not depend on the file's bytes staying alive.
        entry.data.assign(bytes.value().begin(), bytes.value().end());
        entries.push_back(entry);
    }
    return std::nullopt;
}

} // namespace

Result<ExecutableContents> PortableExecutable::parse(std::span<const std::uint8_t> bytes)
{
    LittleEndianReader reader(bytes);
    // A file too short for two bytes reads as 0 here and gets the same message as a wrong
    // signature.
    if (reader.read16("MZ signature") != 0x5A4D)
        return Error { "not an executable: no MZ signature at offset 0" };
    reader.seek(0x3C, "PE header offset");
    const std::uint32_t peOffset = reader.read32("PE header offset");
    reader.seek(peOffset, "PE header");
    // A truncated read returns 0, which also differs from the signature. The second error test
    // keeps that case from being reported as a wrong signature; it falls through to the check
    // after the header fields, which returns the reader's own message.
    if (!reader.error() && reader.read32("PE signature") != kPeSignature && !reader.error())
        return Error { "no PE signature at offset " + std::to_string(peOffset) };

    ExecutableContents contents;
    contents.machine = reader.read16("machine");
    const std::uint16_t sectionCount = reader.read16("section count");
    reader.readBytes(8, "symbol table");
    reader.read32("symbol count");
    const std::uint16_t optionalHeaderSize = reader.read16("optional header size");
    reader.read16("characteristics");
    // The offsets of the subsystem, the directory count and the section table are all worked out
    // from here.
    const std::size_t optionalHeader = reader.position();
    contents.format = reader.read16("optional header magic");
    if (reader.error())
        return *reader.error();
    if (contents.format != kPe32 && contents.format != kPe32Plus)
        return Error { "optional header magic " + hex(contents.format) + " is neither PE32 nor PE32+" };
    const bool wide = contents.format == kPe32Plus;

    // Only as much of the optional header as it says it has.
    LittleEndianReader header(bytes.first(std::min(bytes.size(), optionalHeader + optionalHeaderSize)));
    // This field has the same offset in both formats, unlike the directory count below.
    header.seek(optionalHeader + 68, "subsystem");
    contents.subsystem = header.read16("subsystem");
    // PE32+ has four stack and heap sizes of 8 bytes where PE32 has 4, which moves the count 16
    // bytes further on.
    header.seek(optionalHeader + (wide ? 108 : 92), "data directory count");
    const std::uint32_t directoryCount = header.read32("data directory count");
    if (header.error())
        return *header.error();
    // Directories the file does not list keep address 0 and so count as absent. The loop reads at
    // most 16, whatever count the file claims.
    DataDirectory directories[16];
    for (std::uint32_t index = 0; index < std::min<std::uint32_t>(directoryCount, 16); ++index) {
        const std::string what = "data directory " + std::to_string(index);
        directories[index].address = header.read32(what + " address");
        directories[index].size = header.read32(what + " size");
    }
    if (header.error())
        return *header.error();

    // The section table's place follows from the stated header size, not from where the directory
    // reads stopped.
    reader.seek(optionalHeader + optionalHeaderSize, "section table");
    std::vector<Section> sections;
    for (std::uint16_t index = 0; index < sectionCount; ++index) {
        const std::string what = "section " + std::to_string(index);
        Section section;
        const std::span<const std::uint8_t> name = reader.readBytes(8, what + " name");
        // Short names are padded with NULs, which are left out. The name is used only in the
        // message below.
        for (std::uint8_t character : name)
            if (character != 0)
                section.name += char(character);
        reader.read32(what + " virtual size");
        section.virtualAddress = reader.read32(what + " address");
        section.rawSize = reader.read32(what + " raw size");
        section.rawOffset = reader.read32(what + " raw offset");
        reader.readBytes(16, what + " relocations and flags");
        if (reader.error())
            return *reader.error();
        // This is the check the address lookup relies on. Adding in 64 bits keeps a large offset
        // plus a large size from wrapping round to a small number.
        if (std::uint64_t(section.rawOffset) + section.rawSize > bytes.size())
            return Error { what + " (" + section.name + "): its data, " + std::to_string(section.rawSize)
                + " bytes at offset " + std::to_string(section.rawOffset) + ", runs past the end of the file ("
                + std::to_string(bytes.size()) + " bytes)" };
        sections.push_back(section);
    }
    const Image image(bytes, std::move(sections));

    const DataDirectory resources = directories[kResourceDirectory];
    if (resources.address != 0) {
        Result<std::span<const std::uint8_t>> tree = image.range(resources.address, resources.size, "resource directory");
        if (!tree)
            return tree.error();
        // One unit for each 8 bytes, the size of an entry.
        std::size_t budget = tree.value().size() / 8;
        if (std::optional<Error> error = readResourceLevel(image, tree.value(), 0, 0, {}, contents.resources, budget))
            return *error;
    }
    // An import descriptor is 20 bytes with the name's address at 12; a delay-load descriptor,
    // read below, is 32 bytes with it at 4.
    Result<std::vector<std::string>> imports =
        readLibraryNames(image, directories[kImportDirectory], 20, 12, "import table");
    if (!imports)
        return imports.error();
    contents.importedLibraries = std::move(imports).value();
    Result<std::vector<std::string>> delayed =
        readLibraryNames(image, directories[kDelayImportDirectory], 32, 4, "delay-load import table");
    if (!delayed)
        return delayed.error();
    contents.delayLoadedLibraries = std::move(delayed).value();
    return contents;
}

} // namespace ondessa::assets

/*
 * Turns the bytes of a compiled resource file into entries by moving one reader from front to
 * back. Each pass reads a header, checks its stated size against the bytes it took, then takes the
 * data and skips to the next 4-byte boundary. The first entry is checked but not returned. An
 * error ends the parse at once, so the caller gets either the whole list or an error.
 */
#include "tests/assets/ResourceFile.h"

#include "tests/assets/LittleEndianReader.h"

namespace ondessa::assets {

namespace {

ResourceName readName(LittleEndianReader& reader, const std::string& what)
{
    // A first unit of 0xFFFF means a numeric id follows. Any other value is already part of the
    // string, so the reader goes back to read it again.
    const std::size_t start = reader.position();
    if (reader.read16(what) == 0xFFFF)
        return reader.read16(what + " id");
    reader.seek(start, what);
    return reader.readUtf16UntilNul(what);
}

} // namespace

Result<std::vector<ResourceEntry>> ResourceFile::parse(std::span<const std::uint8_t> bytes)
{
    LittleEndianReader reader(bytes);
    std::vector<ResourceEntry> entries;
    for (std::size_t index = 0; reader.remaining() > 0; ++index) {
        const std::size_t start = reader.position();
        const std::string where = "entry " + std::to_string(index) + " (offset " + std::to_string(start) + ")";
        const std::uint32_t dataSize = reader.read32(where + " data size");
        const std::uint32_t headerSize = reader.read32(where + " header size");
        ResourceEntry entry;
        entry.type = readName(reader, where + " type");
        entry.name = readName(reader, where + " name");
        reader.alignTo4(where + " header padding");
        entry.dataVersion = reader.read32(where + " data version");
        entry.memoryFlags = reader.read16(where + " memory flags");
        entry.languageId = reader.read16(where + " language");
        entry.version = reader.read32(where + " version");
        entry.characteristics = reader.read32(where + " characteristics");
        if (reader.error())
            return *reader.error();
        // The count covers both size fields and the padding: with a numeric type and name it is 8
        // + 4 + 4 + 16 = 32.
        if (reader.position() - start != headerSize)
            return Error { where + ": header size says " + std::to_string(headerSize) + " bytes but the header has "
                + std::to_string(reader.position() - start) };
        // The stated size leaves out the padding, so 5 bytes of data are followed by 3 more before
        // the next entry.
        const std::span<const std::uint8_t> data = reader.readBytes(dataSize, where + " data");
        reader.alignTo4(where + " data padding");
        if (reader.error())
            return *reader.error();

        if (index == 0) {
            // A .res file opens with an empty entry of type 0, name 0 that marks the format.
            const bool empty = dataSize == 0 && headerSize == 32 && entry.type == ResourceName { std::uint16_t(0) }
                && entry.name == ResourceName { std::uint16_t(0) } && entry.dataVersion == 0 && entry.memoryFlags == 0
                && entry.languageId == 0 && entry.version == 0 && entry.characteristics == 0;
            if (!empty)
                return Error { "not a .res file: the first entry is not the empty 32-byte one" };
            continue;
        }
        entry.data.assign(data.begin(), data.end());
        entries.push_back(std::move(entry));
    }
    // Zero bytes never enter the loop, so they are refused here. A lone empty entry is 32 bytes
    // and gives an empty list.
    if (entries.empty() && bytes.size() < 32)
        return Error { "not a .res file: " + std::to_string(bytes.size()) + " bytes, less than its empty first entry" };
    return entries;
}

} // namespace ondessa::assets

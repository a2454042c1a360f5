/*
 * Builds the block tree by recursion: readBlock reads one block's header, key and value, then
 * calls itself for each child until the block's stated length is used up. A child must end within
 * its parent, and an error at any depth ends the whole parse. Values stay as raw bytes in the
 * tree, so a badly encoded text value shows up only when text() decodes it.
 */
#include "tests/assets/VersionInfoTree.h"

#include "tests/assets/LittleEndianReader.h"

namespace ondessa::assets {

namespace {

// Deep enough for VS_VERSIONINFO (four levels); stops hostile nesting from exhausting the stack.
constexpr int kMaximumDepth = 8;

// The block starting at `start`, which must end by `limit`. Offsets count from the resource's
// first byte, which is also what the padding aligns to.
Result<VersionBlock> readBlock(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t limit, int depth)
{
    const std::string where = "version block at offset " + std::to_string(start);
    if (depth > kMaximumDepth)
        return Error { where + " is nested too deeply" };
    // The span starts at the resource's first byte, not at the block, so that positions and 4-byte
    // alignment count from there.
    LittleEndianReader header(bytes.first(limit));
    header.seek(start, where);
    const std::size_t length = header.read16(where + " length");
    const std::size_t valueLength = header.read16(where + " value length");
    const std::uint16_t type = header.read16(where + " type");
    VersionBlock block;
    block.key = header.readUtf16UntilNul(where + " key");
    header.alignTo4(where + " key padding");
    if (header.error())
        return *header.error();
    if (type > 1)
        return Error { where + ": type " + std::to_string(type) + " is neither binary (0) nor text (1)" };
    const std::size_t end = start + length;
    if (end > limit)
        return Error { where + ": its length " + std::to_string(length) + " runs past the end of what holds it, offset "
            + std::to_string(limit) };
    // With the table at 128 and a length of 8, the end is 136, but its header, key and padding
    // reach 152.
    if (header.position() > end)
        return Error { where + ": its length " + std::to_string(length) + " does not cover its own key" };

    // Everything else lies inside the block's own length.
    LittleEndianReader reader(bytes.first(end));
    reader.seek(header.position(), where);
    block.type = type == 1 ? VersionValueType::Text : VersionValueType::Binary;
    // A text value's length counts UTF-16 units.
    const std::span<const std::uint8_t> value =
        reader.readBytes(block.type == VersionValueType::Text ? valueLength * 2 : valueLength, where + " value");
    block.value.assign(value.begin(), value.end());
    // The value may be followed by padding alone, so the space left is tested again after
    // aligning.
    while (!reader.error() && reader.remaining() > 0) {
        reader.alignTo4(where + " child padding");
        if (reader.error() || reader.remaining() == 0)
            break;
        Result<VersionBlock> child = readBlock(bytes, reader.position(), end, depth + 1);
        if (!child)
            return child.error();
        // VersionBlock does not keep its length, so it is read again from the child's first two
        // bytes, which readBlock has already read. It covers at least the child's key, so each
        // pass moves forward. Padding after the child is not counted in it and is skipped by the
        // next alignment.
        const std::size_t childLength = std::size_t(bytes[reader.position()] | bytes[reader.position() + 1] << 8);
        reader.seek(reader.position() + childLength, where);
        block.children.push_back(std::move(child).value());
    }
    if (reader.error())
        return *reader.error();
    return block;
}

} // namespace

Result<VersionBlock> VersionInfoTree::parse(std::span<const std::uint8_t> bytes)
{
    Result<VersionBlock> root = readBlock(bytes, 0, bytes.size(), 0);
    if (!root)
        return root.error();
    // readBlock has refused a root longer than the data, so a mismatch here means bytes left over
    // after the root.
    const std::size_t length = std::size_t(bytes[0] | bytes[1] << 8);
    if (length != bytes.size())
        return Error { "version resource of " + std::to_string(bytes.size()) + " bytes holds a root block of "
            + std::to_string(length) };
    return root;
}

Result<std::string> VersionInfoTree::text(const VersionBlock& block)
{
    if (block.type != VersionValueType::Text)
        return Error { "version block \"" + block.key + "\" holds binary data, not text" };
    LittleEndianReader reader(block.value);
    std::string decoded = reader.readUtf16UntilNul("value of \"" + block.key + "\"");
    if (reader.error())
        return *reader.error();
    // The stored length must end at the first NUL; anything behind it would otherwise be dropped
    // unnoticed.
    if (reader.remaining() > 0)
        return Error { "value of \"" + block.key + "\" goes on after its NUL" };
    return decoded;
}

} // namespace ondessa::assets

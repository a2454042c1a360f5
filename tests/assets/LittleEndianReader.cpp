/*
 * Reads integers, byte runs and strings from a byte span by moving one shared position forward.
 * Each read first asks the size check whether its bytes are there, and moves the position only if
 * they are. The first failure is kept and turns later reads into no-ops, so callers may chain
 * reads and test for an error at the end. Both UTF-16 readers share one decoding loop, which
 * differs only in how it knows where to stop.
 */
#include "tests/assets/LittleEndianReader.h"

namespace ondessa::assets {

namespace {

// Picks one to four bytes by the size of the code point. U+00E9 takes two: 0xC0 | 3 and 0x80 |
// 0x29, that is C3 A9.
void appendUtf8(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | codePoint >> 6);
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | codePoint >> 12);
        out += char(0x80 | (codePoint >> 6 & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | codePoint >> 18);
        out += char(0x80 | (codePoint >> 12 & 0x3F));
        out += char(0x80 | (codePoint >> 6 & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

// Only a view is kept, so the bytes must outlive the reader and the spans it hands out.
LittleEndianReader::LittleEndianReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) { }

// True when `needed` more bytes cannot be read (recording why, if nothing failed before).
bool LittleEndianReader::fail(std::string_view what, std::size_t needed)
{
    // An earlier error makes every later size check fail, even one for zero bytes.
    if (m_error)
        return true;
    if (remaining() >= needed)
        return false;
    fail(std::string(what) + " at offset " + std::to_string(m_position) + " needs " + std::to_string(needed)
        + " bytes but only " + std::to_string(remaining()) + " remain");
    return true;
}

void LittleEndianReader::fail(std::string message)
{
    // Later messages are dropped, so the error names the place where reading first went wrong.
    if (!m_error)
        m_error = Error { std::move(message) };
}

std::uint16_t LittleEndianReader::read16(std::string_view what)
{
    if (fail(what, 2))
        return 0;
    const auto value = std::uint16_t(m_bytes[m_position] | m_bytes[m_position + 1] << 8);
    m_position += 2;
    return value;
}

std::uint32_t LittleEndianReader::read32(std::string_view what)
{
    if (fail(what, 4))
        return 0;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t(m_bytes[m_position + i]) << (8 * i);
    m_position += 4;
    return value;
}

std::span<const std::uint8_t> LittleEndianReader::readBytes(std::size_t count, std::string_view what)
{
    if (fail(what, count))
        return {};
    const std::span<const std::uint8_t> bytes = m_bytes.subspan(m_position, count);
    m_position += count;
    return bytes;
}

std::string LittleEndianReader::readUtf16UntilNul(std::string_view what)
{
    return readUtf16Text(std::nullopt, what);
}

std::string LittleEndianReader::readUtf16(std::size_t units, std::string_view what)
{
    return readUtf16Text(units, what);
}

std::string LittleEndianReader::readUtf16Text(std::optional<std::size_t> units, std::string_view what)
{
    // Kept for the messages and for putting the position back when a string turns out malformed
    // after some of it has been read.
    const std::size_t start = m_position;
    const std::size_t end = units ? start + *units * 2 : m_bytes.size();
    if (units && fail(what, *units * 2))
        return {};
    std::string text;
    for (;;) {
        if (m_error)
            return {};
        // A counted string ends here, so NULs inside it are kept as characters; only the other
        // mode treats a NUL as the end.
        if (units && m_position == end)
            return text;
        // Reached only when looking for a NUL, since a counted string had its full length checked
        // before the loop.
        if (remaining() < 2) {
            fail(std::string(what) + " starting at offset " + std::to_string(start) + " has no NUL before the end");
            m_position = start;
            return {};
        }
        const std::uint32_t first = read16(what);
        if (first == 0 && !units)
            return text;
        if (first >= 0xD800 && first <= 0xDFFF) {
            // A low surrogate in first place, or a high one with no room left before the end,
            // yields 0 here, which the range check below rejects as unpaired.
            const std::uint32_t second = first <= 0xDBFF && end - m_position >= 2 ? read16(what) : 0;
            if (second < 0xDC00 || second > 0xDFFF) {
                fail(std::string(what) + " starting at offset " + std::to_string(start) + " has an unpaired surrogate");
                m_position = start;
                return {};
            }
            // Each half gives ten bits: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
            appendUtf8(text, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        } else {
            appendUtf8(text, first);
        }
    }
}

std::string LittleEndianReader::readBytesUntilNul(std::string_view what)
{
    if (m_error)
        return {};
    const std::size_t start = m_position;
    // The bytes are copied as they are, with no decoding. The position moves only once a NUL is
    // found.
    for (std::size_t at = start; at < m_bytes.size(); ++at) {
        if (m_bytes[at] == 0) {
            m_position = at + 1;
            return std::string(m_bytes.begin() + std::ptrdiff_t(start), m_bytes.begin() + std::ptrdiff_t(at));
        }
    }
    fail(std::string(what) + " starting at offset " + std::to_string(start) + " has no NUL before the end");
    return {};
}

void LittleEndianReader::alignTo4(std::string_view what)
{
    // Position 6 needs 2 bytes and position 8 needs none; the outer remainder turns 4 into 0.
    const std::size_t padding = (4 - m_position % 4) % 4;
    if (!fail(what, padding))
        m_position += padding;
}

void LittleEndianReader::seek(std::size_t position, std::string_view what)
{
    if (m_error)
        return;
    // A position equal to the size is allowed; a later read of one or more bytes then fails.
    if (position > m_bytes.size())
        fail(std::string(what) + " at offset " + std::to_string(position) + " lies past the end ("
            + std::to_string(m_bytes.size()) + " bytes)");
    else
        m_position = position;
}

} // namespace ondessa::assets

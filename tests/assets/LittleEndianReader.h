#pragma once
// A cursor over little-endian bytes for the resource tests. Every read is bounds-checked: the
// first one that would pass the end (or find a malformed string) records an error naming the
// offset and what was being read; it and every later read then return zero or empty and leave
// the position alone, so a parser reads a whole header and checks error() once.

#include "platform/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ondessa::assets {

class LittleEndianReader {
public:
    explicit LittleEndianReader(std::span<const std::uint8_t> bytes);

    std::size_t position() const { return m_position; }
    std::size_t remaining() const { return m_bytes.size() - m_position; }
    const std::optional<Error>& error() const { return m_error; }

    std::uint16_t read16(std::string_view what);
    std::uint32_t read32(std::string_view what);
    std::span<const std::uint8_t> readBytes(std::size_t count, std::string_view what);
    // UTF-16 code units up to and including a NUL, decoded to UTF-8 (the NUL is dropped).
    std::string readUtf16UntilNul(std::string_view what);
    // Exactly `units` UTF-16 code units, decoded to UTF-8.
    std::string readUtf16(std::size_t units, std::string_view what);
    // Bytes up to and including a NUL (the NUL is dropped).
    std::string readBytesUntilNul(std::string_view what);
    // Skips to the next multiple of 4 from the start of the bytes.
    void alignTo4(std::string_view what);
    void seek(std::size_t position, std::string_view what);

private:
    // Reads UTF-16 until a NUL, or `units` code units when given.
    std::string readUtf16Text(std::optional<std::size_t> units, std::string_view what);
    bool fail(std::string_view what, std::size_t needed);
    void fail(std::string message);

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
    std::optional<Error> m_error;
};

} // namespace ondessa::assets

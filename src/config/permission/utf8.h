#pragma once

#include <cstddef>
#include <string_view>

namespace velmora::config {

// One unit of a text read as UTF-8: a Unicode scalar value, or for a byte that begins no valid
// sequence a value above the Unicode range standing for that byte alone.
struct DecodedScalar {
    char32_t value;
    std::size_t length;
};

// Code points from here up stand for undecodable bytes (INVALID_BYTE_BASE + byte), so they equal
// only the same byte and never a character.
inline constexpr char32_t INVALID_BYTE_BASE = 0x110000;

// Decodes the unit that starts at `offset` (which must be below text.size()). Overlong forms,
// surrogates and values past U+10FFFF count as undecodable, one byte at a time.
DecodedScalar decode_utf8_at(std::string_view text, std::size_t offset);

} // namespace velmora::config

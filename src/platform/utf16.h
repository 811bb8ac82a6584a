#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// UTF-8 text as UTF-16LE bytes, terminating NUL included; each malformed UTF-8 sequence becomes
// one U+FFFD.
std::vector<std::uint8_t> utf16le_with_nul(std::string_view text);

// UTF-16LE bytes as code units; an odd last byte belongs to no unit and is dropped.
std::u16string utf16_units(std::span<std::uint8_t const> bytes);

// UTF-16 as UTF-8 text, or nothing when a surrogate is unpaired.
std::optional<std::string> utf8_from_utf16(std::u16string_view units);

} // namespace velmora::platform

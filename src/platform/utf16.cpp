/*
 * Converts between UTF-8 text and the UTF-16LE bytes in which the registry stores strings.
 * Encoding decodes the text with decode_utf8, so each malformed sequence arrives as U+FFFD, and
 * splits code points past U+FFFF into surrogate pairs. Decoding first turns byte pairs into units,
 * then rebuilds UTF-8 with append_utf8, refusing any unpaired surrogate.
 */
#include "platform/utf16.h"

#include "platform/utf8.h"

namespace velmora::platform {

namespace {

void append_unit_le(std::vector<std::uint8_t>& bytes, char16_t unit) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
}

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

std::vector<std::uint8_t> utf16le_with_nul(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    // Each UTF-8 byte yields at most two UTF-16 bytes, and the NUL adds two more, so this bound
    // never needs to grow.
    bytes.reserve(text.size() * 2 + 2);
    for (char32_t const point : platform::decode_utf8(text)) {
        if (point < 0x10000) {
            append_unit_le(bytes, static_cast<char16_t>(point));
        } else {
            // For example, U+1F600 gives the offset 0xF600, which splits into 0xD83D (0xD800 +
            // 0x3D) and 0xDE00 (0xDC00 + 0x200).
            auto const offset = point - 0x10000;
            append_unit_le(bytes, static_cast<char16_t>(0xD800 + (offset >> 10)));
            append_unit_le(bytes, static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    append_unit_le(bytes, u'\0');
    return bytes;
}

std::u16string utf16_units(std::span<std::uint8_t const> bytes) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Stopping while a second byte remains skips an odd last byte instead of reading past the end.
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        units += static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
    }
    return units;
}

std::optional<std::string> utf8_from_utf16(std::u16string_view units) {
    std::string text;
    text.reserve(units.size());
    for (std::size_t at = 0; at < units.size(); ++at) {
        char16_t const unit = units[at];
        // A low surrogate reached here has no high surrogate before it.
        if (is_low_surrogate(unit)) {
            return std::nullopt;
        }
        if (!is_high_surrogate(unit)) {
            platform::append_utf8(text, unit);
            continue;
        }
        if (at + 1 == units.size() || !is_low_surrogate(units[at + 1])) {
            return std::nullopt;
        }
        // This reverses the split: 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10 | 0x200),
        // which is U+1F600.
        char32_t const high = unit - 0xD800;
        char32_t const low = units[++at] - 0xDC00;
        platform::append_utf8(text, 0x10000 + ((high << 10) | low));
    }
    return text;
}

} // namespace velmora::platform

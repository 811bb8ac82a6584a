/*
 * Converts between UTF-8 text and little-endian UTF-16 bytes. UTF-8 is decoded one code point at a
 * time, with U+FFFD for each malformed lead byte, and written out with a closing NUL unit. In the
 * other direction, bytes are paired into units and the units into UTF-8, and any unpaired
 * surrogate refuses the whole text.
 */
#include "plugins/autostart/utf16.h"

namespace velmora::plugins::autostart {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes the code point at `at` and moves past it; a malformed sequence yields U+FFFD and
// moves one byte on.
char32_t next_code_point(std::string_view text, std::size_t& at) {
    auto const lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t point = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // Each case keeps the lead's payload bits and the smallest code point that needs that
        // length, so overlong forms can be refused below.
        length = 2, point = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, point = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, point = lead & 0x07, minimum = 0x10000;
    } else {
        ++at;
        return REPLACEMENT_CHARACTER;
    }
    // A sequence cut short by the end of the text consumes only its lead byte.
    if (text.size() - at < length) {
        ++at;
        return REPLACEMENT_CHARACTER;
    }
    for (std::size_t i = 1; i < length; ++i) {
        auto const byte = static_cast<unsigned char>(text[at + i]);
        if (!is_continuation(byte)) {
            ++at;
            return REPLACEMENT_CHARACTER;
        }
        point = (point << 6) | (byte & 0x3F);
    }
    // Example: C0 80 decodes to 0, below the minimum of 0x80, so this overlong form is refused. ED
    // A0 80 decodes to 0xD800, a surrogate, and is refused too.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        // Only the lead byte is consumed, so each following byte is decoded again and may yield
        // its own U+FFFD.
        ++at;
        return REPLACEMENT_CHARACTER;
    }
    at += length;
    return point;
}

void append_unit_le(std::vector<std::uint8_t>& bytes, char16_t unit) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
}

void append_utf8(std::string& text, char32_t point) {
    if (point < 0x80) {
        text += static_cast<char>(point);
    } else if (point < 0x800) {
        text += static_cast<char>(0xC0 | (point >> 6));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += static_cast<char>(0xE0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (point >> 18));
        text += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (point & 0x3F));
    }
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
    // An upper bound: each input byte yields at most two output bytes, and the terminator adds two
    // more.
    bytes.reserve(text.size() * 2 + 2);
    for (std::size_t at = 0; at < text.size();) {
        auto const point = next_code_point(text, at);
        if (point < 0x10000) {
            append_unit_le(bytes, static_cast<char16_t>(point));
        } else {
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
    // An odd trailing byte is ignored.
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        // Little-endian: the bytes 41 00 give the unit 0x0041.
        units += static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
    }
    return units;
}

std::optional<std::string> utf8_from_utf16(std::u16string_view units) {
    std::string text;
    text.reserve(units.size());
    for (std::size_t at = 0; at < units.size(); ++at) {
        char16_t const unit = units[at];
        // A low surrogate with no high one before it makes the whole text unreadable.
        if (is_low_surrogate(unit)) {
            return std::nullopt;
        }
        if (!is_high_surrogate(unit)) {
            append_utf8(text, unit);
            continue;
        }
        // A high surrogate at the end, or one not followed by a low surrogate, is also refused.
        if (at + 1 == units.size() || !is_low_surrogate(units[at + 1])) {
            return std::nullopt;
        }
        char32_t const high = unit - 0xD800;
        char32_t const low = units[++at] - 0xDC00;
        // Example: D83D DE00 gives high 0x3D and low 0x200, so the result is 0x10000 + 0xF600 =
        // U+1F600.
        append_utf8(text, 0x10000 + ((high << 10) | low));
    }
    return text;
}

} // namespace velmora::plugins::autostart

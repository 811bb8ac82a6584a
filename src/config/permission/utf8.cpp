/*
 * Reads one UTF-8 unit at a byte offset: a scalar value with its byte length, or a one-byte marker
 * above the Unicode range for a byte that begins no valid sequence.
 */
#include "config/permission/utf8.h"

namespace velmora::config {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

// Length 1 makes decoding resume at the next byte, so each byte of a broken sequence becomes its
// own unit.
DecodedScalar invalid_byte(unsigned char byte) {
    return {INVALID_BYTE_BASE + byte, 1};
}

} // namespace

DecodedScalar decode_utf8_at(std::string_view text, std::size_t offset) {
    auto const lead = static_cast<unsigned char>(text[offset]);
    if (lead < 0x80U) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        value = lead & 0x1FU;
        minimum = 0x80;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        value = lead & 0x0FU;
        minimum = 0x800;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        value = lead & 0x07U;
        minimum = 0x10000;
    } else {
        return invalid_byte(lead);
    }
    // A sequence cut short by the text's end yields only the lead byte's marker.
    if (text.size() - offset < length) {
        return invalid_byte(lead);
    }
    for (std::size_t index = 1; index < length; ++index) {
        auto const byte = static_cast<unsigned char>(text[offset + index]);
        if (!is_continuation(byte)) {
            return invalid_byte(lead);
        }
        // Each continuation adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        value = (value << 6U) | (byte & 0x3FU);
    }
    bool const surrogate = value >= 0xD800 && value <= 0xDFFF;
    // The minimum rejects overlong forms: C0 80 gives 0, below 0x80.
    if (value < minimum || value > 0x10FFFF || surrogate) {
        return invalid_byte(lead);
    }
    return {value, length};
}

} // namespace velmora::config

/*
 * Tests bytes against the URL percent-encode sets, writes the bytes that belong to a set as "%XX",
 * and reverses that encoding. Membership is checked byte by byte, so a multi-byte UTF-8 character
 * comes out as one "%XX" per byte. Decoding uses hex_digit_value and accepts upper- or lower-case
 * digits.
 */
#include "config/url_percent.h"

namespace velmora::config {

namespace {

bool contains(std::string_view set, unsigned char byte) {
    return set.find(static_cast<char>(byte)) != std::string_view::npos;
}

} // namespace

bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set) {
    // Control bytes, DEL and every byte from 0x80 up belong to all sets, so only printable ASCII
    // reaches the switch. C0Control adds nothing beyond that range.
    if (byte < 0x20 || byte > 0x7E) {
        return true;
    }
    switch (set) {
    case PercentEncodeSet::C0Control:
        return false;
    case PercentEncodeSet::Fragment:
        return contains(" \"<>`", byte);
    case PercentEncodeSet::Query:
        return contains(" \"#<>", byte);
    case PercentEncodeSet::SpecialQuery:
        return contains(" \"#<>'", byte);
    case PercentEncodeSet::Path:
        return contains(" \"#<>?^`{}", byte);
    case PercentEncodeSet::Userinfo:
        return contains(" \"#<>?^`{}/:;=@[\\]|", byte);
    }
    return true;
}

void append_percent_encoded(std::string& out, std::string_view text, PercentEncodeSet set) {
    static constexpr std::string_view HEX = "0123456789ABCDEF";
    for (char const ch : text) {
        auto const byte = static_cast<unsigned char>(ch);
        if (in_percent_encode_set(byte, set)) {
            out.push_back('%');
            // The high nibble is written first, then the low one: 0xE9 becomes "%E9", and a blank
            // in the Path set becomes "%20".
            out.push_back(HEX[byte >> 4]);
            out.push_back(HEX[byte & 0x0F]);
        } else {
            out.push_back(ch);
        }
    }
}

int hex_digit_value(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" is decoded only when two hex digits follow it: "%4a" gives 'J' (4*16 + 10 = 74),
        // while "%zz" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
            hex_digit_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit_value(text[i + 1]) * 16 +
                                            hex_digit_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace velmora::config

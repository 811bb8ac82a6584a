/*
 * Decodes UTF-8 into code points, encodes code points as UTF-8, and repairs byte strings by doing
 * both. decode_utf8 feeds Utf8Decoder one byte at a time. start reads a lead byte and sets how
 * many continuation bytes are due and the range the first of them must fall in. continue_with
 * checks each continuation byte; a byte outside the range emits U+FFFD and is then read again as a
 * new lead. to_valid_utf8 decodes the bytes and re-encodes them with append_utf8.
 */
#include "platform/utf8.h"

#include <algorithm>

namespace velmora::platform {

namespace {

constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The decoder's state between bytes: how many continuation bytes are still due and the range
// the next one must fall in (which rules out overlong forms, surrogates and values past U+10FFFF).
struct Utf8Decoder {
    char32_t code_point = 0;
    int bytes_needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;

    // The bytes C0, C1 and F5 to FF, and a continuation byte (80 to BF) with no lead, each emit
    // U+FFFD at once. E0 narrows the first continuation byte to A0–BF and F0 narrows it to 90–BF,
    // which rules out overlong forms. ED narrows it to 80–9F, which rules out surrogates. F4
    // narrows it to 80–8F, which rules out values past U+10FFFF.
    void start(unsigned char byte, std::u32string& out) {
        if (byte <= 0x7F) {
            out.push_back(byte);
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            bytes_needed = 1;
            code_point = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            lower = byte == 0xE0 ? 0xA0 : 0x80;
            upper = byte == 0xED ? 0x9F : 0xBF;
            bytes_needed = 2;
            code_point = byte & 0x0F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            lower = byte == 0xF0 ? 0x90 : 0x80;
            upper = byte == 0xF4 ? 0x8F : 0xBF;
            bytes_needed = 3;
            code_point = byte & 0x07;
        } else {
            out.push_back(REPLACEMENT_CHARACTER);
        }
    }

    // False when the byte breaks the sequence; the caller then starts over with that byte.
    bool continue_with(unsigned char byte, std::u32string& out) {
        // The decoder is reset before returning false, so that start sees the rejected byte fresh.
        // For example, E2 41 gives U+FFFD, then 'A'.
        if (byte < lower || byte > upper) {
            *this = Utf8Decoder{};
            out.push_back(REPLACEMENT_CHARACTER);
            return false;
        }
        // Only the first continuation byte has a narrowed range; the ones after it take the full
        // range 80–BF.
        lower = 0x80;
        upper = 0xBF;
        // For example, C3 A9 gives a code point of 3 from the lead byte, then (3 << 6) | 0x29 =
        // 0xE9, which is é.
        code_point = (code_point << 6) | (byte & 0x3F);
        if (--bytes_needed == 0) {
            out.push_back(code_point);
            code_point = 0;
        }
        return true;
    }
};

} // namespace

std::u32string decode_utf8(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    Utf8Decoder decoder;
    for (char const ch : bytes) {
        auto const byte = static_cast<unsigned char>(ch);
        // When continue_with rejects the byte, control falls through to start with the same byte.
        if (decoder.bytes_needed != 0 && decoder.continue_with(byte, out)) {
            continue;
        }
        decoder.start(byte, out);
    }
    // A sequence cut off at the end, such as a trailing E2 82, gives exactly one U+FFFD.
    if (decoder.bytes_needed != 0) {
        out.push_back(REPLACEMENT_CHARACTER);
    }
    return out;
}

// The byte length is chosen by the size of the code point alone. For example, 0x20AC gives E2 82
// AC.
void append_utf8(std::string& out, char32_t code_point) {
    auto const put = [&out](char32_t bits) {
        out.push_back(static_cast<char>(bits));
    };
    if (code_point < 0x80) {
        put(code_point);
    } else if (code_point < 0x800) {
        put(0xC0 | (code_point >> 6));
        put(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        put(0xE0 | (code_point >> 12));
        put(0x80 | ((code_point >> 6) & 0x3F));
        put(0x80 | (code_point & 0x3F));
    } else {
        put(0xF0 | (code_point >> 18));
        put(0x80 | ((code_point >> 12) & 0x3F));
        put(0x80 | ((code_point >> 6) & 0x3F));
        put(0x80 | (code_point & 0x3F));
    }
}

std::string to_valid_utf8(std::string_view bytes) {
    // Input that is all ASCII is already valid UTF-8 and is copied unchanged without decoding.
    if (std::ranges::all_of(bytes, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
        return std::string(bytes);
    }
    std::string out;
    out.reserve(bytes.size());
    // Valid sequences come out byte for byte the same, and each malformed sequence comes out as EF
    // BF BD.
    for (char32_t const code_point : decode_utf8(bytes)) {
        append_utf8(out, code_point);
    }
    return out;
}

} // namespace velmora::platform

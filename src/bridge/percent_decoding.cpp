#include "bridge/percent_decoding.h"

#include <optional>

namespace velmora::bridge {
namespace {

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return std::nullopt;
}

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto const high =
            text[i] == '%' && i + 2 < text.size() ? hex_digit(text[i + 1]) : std::nullopt;
        auto const low = high ? hex_digit(text[i + 2]) : std::nullopt;
        if (low) {
            bytes += static_cast<char>(*high * 16 + *low);
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

struct SequenceRule {
    std::size_t length;
    // The second byte's range is narrower than 80..BF for some lead bytes (overlong forms,
    // surrogates, values above U+10FFFF).
    unsigned char second_min;
    unsigned char second_max;
};

std::optional<SequenceRule> rule_for(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return SequenceRule{2, 0x80, 0xBF};
    }
    if (lead == 0xE0) {
        return SequenceRule{3, 0xA0, 0xBF};
    }
    if (lead == 0xED) {
        return SequenceRule{3, 0x80, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return SequenceRule{3, 0x80, 0xBF};
    }
    if (lead == 0xF0) {
        return SequenceRule{4, 0x90, 0xBF};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return SequenceRule{4, 0x80, 0xBF};
    }
    if (lead == 0xF4) {
        return SequenceRule{4, 0x80, 0x8F};
    }
    return std::nullopt;
}

struct Sequence {
    std::size_t length;
    bool valid;
};

// The sequence starting at `at`: a valid character, or the maximal invalid prefix to replace.
Sequence sequence_at(std::string_view bytes, std::size_t at) {
    auto const lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        return {1, true};
    }
    auto const rule = rule_for(lead);
    if (!rule) {
        return {1, false};
    }
    for (std::size_t k = 1; k < rule->length; ++k) {
        if (at + k >= bytes.size()) {
            return {k, false};
        }
        auto const byte = static_cast<unsigned char>(bytes[at + k]);
        unsigned char const min = k == 1 ? rule->second_min : 0x80;
        unsigned char const max = k == 1 ? rule->second_max : 0xBF;
        if (byte < min || byte > max) {
            return {k, false};
        }
    }
    return {rule->length, true};
}

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        Sequence const sequence = sequence_at(bytes, at);
        text.append(sequence.valid ? bytes.substr(at, sequence.length) : REPLACEMENT_CHARACTER);
        at += sequence.length;
    }
    return text;
}

} // namespace

std::string percent_decode_lossy(std::string_view text) {
    return utf8_lossy(percent_decode(text));
}

} // namespace velmora::bridge

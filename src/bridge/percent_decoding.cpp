/*
 * Percent-decodes text into raw bytes, then replaces invalid UTF-8 in the result.
 */
#include "bridge/percent_decoding.h"

#include "platform/utf8.h"

#include <optional>

namespace velmora::bridge {
namespace {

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
            // Two hex digits give at most 255, so the value fits in one byte.
            bytes += static_cast<char>(*high * 16 + *low);
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

} // namespace

std::string percent_decode_lossy(std::string_view text) {
    return platform::to_valid_utf8(percent_decode(text));
}

} // namespace velmora::bridge

/*
 * Encodes bytes as Z85 text, turning each group of 4 bytes, read as a big-endian 32-bit number,
 * into 5 base-85 digits. An empty input gives empty text.
 */
#include "bridge/z85.h"

namespace velmora::bridge {
namespace {

constexpr char ALPHABET[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                            ".-:+=^!/*?&<>()[]{}@%$#";
// 85 digits plus the terminating null of the string literal.
static_assert(sizeof ALPHABET == 86);

} // namespace

Result<std::string> z85_encode(std::span<std::uint8_t const> bytes) {
    if (bytes.size() % 4 != 0) {
        return make_error("Z85 encodes groups of 4 bytes; got " + std::to_string(bytes.size()));
    }
    std::string text(bytes.size() / 4 * 5, '\0');
    for (std::size_t group = 0; group < bytes.size() / 4; ++group) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            // The first byte of the group becomes the most significant, so 00 00 00 55 gives the
            // value 85.
            value = value << 8 | bytes[group * 4 + i];
        }
        // Digits are filled from last to first, so the value 85 gives the digits 0,0,0,1,0 and the
        // text "00010".
        for (std::size_t digit = 5; digit-- > 0;) {
            text[group * 5 + digit] = ALPHABET[value % 85];
            value /= 85;
        }
    }
    return text;
}

} // namespace velmora::bridge

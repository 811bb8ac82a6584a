/*
 * Parses the numbers that headers carry, strictly, as unsigned 32-bit decimals.
 */
#include "bridge/decimal.h"

#include <charconv>

namespace velmora::bridge {

std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    // This check rejects a second sign and leading blanks, such as "++1" or " 1"; from_chars then
    // fails "42x" and "4294967296".
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace velmora::bridge

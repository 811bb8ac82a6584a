#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::config {

// Punycode (RFC 3492) of one domain label, without the "xn--" prefix. Both fail (nullopt) on
// arithmetic overflow; decoding also fails on a bad digit, a non-ASCII basic part or a decoded
// value that is no Unicode scalar value.
std::optional<std::string> punycode_encode(std::u32string_view label);
std::optional<std::u32string> punycode_decode(std::string_view encoded);

} // namespace velmora::config

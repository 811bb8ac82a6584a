#pragma once

#include <string>
#include <string_view>

namespace velmora::bridge {

// Decodes every "%" followed by two hex digits (other "%" stay as they are) and returns valid
// UTF-8: each maximal invalid byte sequence becomes one U+FFFD.
[[nodiscard]] std::string percent_decode_lossy(std::string_view text);

} // namespace velmora::bridge

#pragma once

#include <string>
#include <string_view>

namespace velmora::bridge {

// Decodes %XX escapes (malformed escapes stay as they are) and replaces every byte sequence that
// is not UTF-8 with U+FFFD, so the result is always valid UTF-8.
std::string percent_decode_lossy(std::string_view text);

// Replaces every byte sequence that is not UTF-8 with U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

} // namespace velmora::bridge

#pragma once

#include <string>
#include <string_view>

namespace velmora::platform {

// Decodes UTF-8 as the Encoding standard does: every invalid sequence (each maximal invalid
// prefix of a sequence, or a byte that starts none) becomes one U+FFFD.
std::u32string decode_utf8(std::string_view bytes);

// Appends the code point as UTF-8; it must be a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

// The text with every invalid UTF-8 sequence replaced by U+FFFD, as decode_utf8 reads it.
std::string to_valid_utf8(std::string_view bytes);

} // namespace velmora::platform

#pragma once

#include <string>
#include <string_view>

namespace velmora::config {

// Decodes UTF-8 as the Encoding standard does: every invalid sequence becomes one U+FFFD.
std::u32string decode_utf8(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view bytes);

// Bytes taken by the UTF-8 sequence that begins with this byte of a valid text.
std::size_t utf8_sequence_length(unsigned char lead);

} // namespace velmora::config

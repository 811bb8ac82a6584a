#pragma once

#include <cstddef>

namespace velmora::config {

// Bytes taken by the UTF-8 sequence that begins with this byte of a valid text.
std::size_t utf8_sequence_length(unsigned char lead);

} // namespace velmora::config

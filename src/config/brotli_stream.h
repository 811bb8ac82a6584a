#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::config {

// Decompresses exactly one Brotli stream into a new buffer; nothing when the bytes are corrupt,
// truncated or followed by anything. Any thread.
[[nodiscard]] std::optional<std::vector<std::uint8_t>>
decompress_brotli(std::span<std::uint8_t const> stream);

} // namespace velmora::config

#pragma once

#include "platform/error.h"
#include "platform/image.h"

#include <cstdint>
#include <span>

namespace velmora::plugins {

// A PNG file, or an ICO file of which the largest image is taken (its PNG or bitmap entry).
// Refuses other formats, truncated files and images beyond the size limits. Any thread.
[[nodiscard]] Result<platform::RgbaImage> decode_image(std::span<std::uint8_t const> file);

} // namespace velmora::plugins

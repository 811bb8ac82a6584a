#pragma once

#include "platform/error.h"
#include "platform/image.h"

#include <cstdint>
#include <span>

namespace velmora::plugins {

// Larger images are refused before any pixel is decoded.
inline constexpr std::uint32_t MAX_IMAGE_SIDE = 16384;
inline constexpr std::uint64_t MAX_IMAGE_PIXELS = std::uint64_t{1} << 24;

// Decodes a PNG or BMP file into RGBA pixels with stb_image. Any thread.
[[nodiscard]] Result<platform::RgbaImage> decode_png_or_bmp(std::span<std::uint8_t const> file);

// True when width × height is within the limits above and neither side is 0.
bool image_size_allowed(std::uint64_t width, std::uint64_t height);

} // namespace velmora::plugins

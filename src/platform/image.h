#pragma once

#include <cstdint>
#include <vector>

namespace velmora::platform {

// Four bytes a pixel in the order red, green, blue, alpha; rows from top to bottom.
struct RgbaImage {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(RgbaImage const&) const = default;
};

} // namespace velmora::platform

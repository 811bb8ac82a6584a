#pragma once

#include <algorithm>
#include <cmath>

namespace velmora::platform {

// A coordinate that a page gave, as the window system's int. Held to ±2^30 pixels, far past any
// screen, so that adding a window's place on the screen cannot overflow.
inline int clamped_pixel(double value) {
    constexpr double LIMIT = 1 << 30;
    return static_cast<int>(std::lround(std::clamp(value, -LIMIT, LIMIT)));
}

} // namespace velmora::platform

#pragma once

#include "platform/image.h"

#include <cstdint>

namespace velmora::plugins {

// The image scaled, keeping its proportions, so that its longer side is `side` pixels (the
// shorter one at least 1). Each pixel averages the pixels it covers, weighted by their alpha, so
// that clear pixels lend no colour to their neighbours. The image must hold width × height
// pixels; `side` must not be 0. Any thread.
[[nodiscard]] platform::RgbaImage fit_image(platform::RgbaImage const& image, std::uint32_t side);

} // namespace velmora::plugins

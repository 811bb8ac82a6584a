#pragma once

#include "platform/error.h"
#include "platform/icon_resource.h"
#include "platform/image.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::config {

// The executable's icon group 32512 at the system's large-icon size, or nothing when it cannot be
// read (every failure is dropped silently). Start-up thread.
std::optional<platform::RgbaImage> load_default_window_icon();

// The same over the given icon resources, with the reason when it fails. Every handle obtained is
// released before it returns.
[[nodiscard]] Result<platform::RgbaImage> load_default_window_icon(platform::IconResource& icons);

// width × height pixels of `bitmap`, four bytes each in the order blue, green, red, alpha, rows
// from top to bottom; fails when the system copies fewer scan lines than asked.
[[nodiscard]] Result<std::vector<std::uint8_t>> read_bitmap_pixels(platform::IconResource& icons,
                                                                   platform::BitmapHandle bitmap,
                                                                   int width, int height);

} // namespace velmora::config

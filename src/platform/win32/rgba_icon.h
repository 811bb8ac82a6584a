#pragma once

#include "platform/error.h"
#include "platform/image.h"

#include <windows.h>

namespace velmora::platform {

// A 32-bit icon of the image's size, pixel for pixel, its transparency from the alpha channel.
// Fails when the byte count does not give width times height pixels or the system refuses.
// The caller destroys the icon. Any thread.
[[nodiscard]] Result<HICON> create_rgba_icon(RgbaImage const& image);

} // namespace velmora::platform

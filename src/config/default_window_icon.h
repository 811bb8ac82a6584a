#pragma once

#include "platform/image.h"

#include <optional>

namespace velmora::config {

// The executable's icon group 32512 at the system's large-icon size, or nothing when it cannot be
// read (every failure is dropped silently). Start-up thread.
std::optional<platform::RgbaImage> load_default_window_icon();

} // namespace velmora::config

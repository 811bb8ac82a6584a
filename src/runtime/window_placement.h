#pragma once

#include "config/app_description.h"
#include "platform/window.h"

namespace velmora::runtime {

// The window as the system must make it: logical sizes times the monitor's scale (rounded,
// clamped to 0…2^32-1), the frame added around the inner area, centred in the work area when the
// definition asks for it.
platform::WindowOptions window_options(config::WindowDefinition const& definition,
                                       platform::MonitorGeometry const& monitor,
                                       platform::FrameExtents const& frame);

} // namespace velmora::runtime

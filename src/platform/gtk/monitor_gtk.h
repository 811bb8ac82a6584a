#pragma once

#include "platform/screen.h"

#include <gdk/gdk.h>

namespace velmora::platform {

// The monitor in physical pixels: GDK's coordinates times its integer scale, and a scale factor
// that also carries the desktop's font DPI, as window placement takes it.
Monitor describe_monitor(GdkMonitor* monitor);

// The desktop's font DPI / 96; 1 when unset.
double font_dpi_scale(GdkDisplay* display);

} // namespace velmora::platform

#pragma once

#include "platform/screen.h"

#include <gdk/gdk.h>

namespace velmora::platform {

// The monitor in physical pixels: GDK's coordinates times its integer scale, and its
// desktop_scale, as window placement takes it.
Monitor describe_monitor(GdkMonitor* monitor);

// The scale factor of a monitor on this screen whose GDK window scale is `gdk_scale`: the
// desktop's font DPI over 96 (1 when unset), but never less than GDK's own scale, which already
// multiplies everything GTK draws.
double desktop_scale(GdkScreen* screen, int gdk_scale);

} // namespace velmora::platform

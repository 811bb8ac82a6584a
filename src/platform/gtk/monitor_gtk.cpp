#include "platform/gtk/monitor_gtk.h"
#include "platform/gtk/window_gtk.h"

#include <algorithm>

namespace velmora::platform {

double desktop_scale(GdkScreen* screen, int gdk_scale) {
    // The settings object applies the desktop's font DPI (Xft.dpi) to the screen when first made.
    gtk_settings_get_for_screen(screen);
    double const dpi = gdk_screen_get_resolution(screen);
    return std::max(dpi > 0 ? dpi / 96.0 : 1.0, static_cast<double>(gdk_scale));
}

Result<MonitorGeometry> primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        return make_error("no display");
    }
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (!monitor) {
        return make_error("the display has no monitor");
    }
    // GDK gives the work area in its own units; the seam counts device pixels.
    int const gdk_scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return MonitorGeometry{
        .scale = desktop_scale(gdk_display_get_default_screen(display), gdk_scale),
        .work_area = {std::int64_t{area.x} * gdk_scale, std::int64_t{area.y} * gdk_scale,
                      static_cast<std::uint32_t>(std::max(area.width, 0) * gdk_scale),
                      static_cast<std::uint32_t>(std::max(area.height, 0) * gdk_scale)},
    };
}

} // namespace velmora::platform

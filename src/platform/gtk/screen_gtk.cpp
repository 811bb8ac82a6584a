/*
 * Describes the display's monitors and the pointer position in physical pixels, multiplying GDK's
 * logical coordinates by each monitor's integer scale factor. describe_monitor turns one
 * GdkMonitor into a Monitor; monitors collects one for each monitor the default display reports;
 * cursor_position scales the pointer position by the factor of the monitor under it.
 */
#include "platform/gtk/monitor_gtk.h"

#include <gtk/gtk.h>

namespace velmora::platform {
namespace {

// For example, x 100 and width 800 at scale 2 give x 200 and width 1600; x and y are widened to 64
// bits before the multiplication.
PixelRect physical(GdkRectangle const& area, int scale) {
    return PixelRect{
        .x = std::int64_t{area.x} * scale,
        .y = std::int64_t{area.y} * scale,
        .width = static_cast<std::uint32_t>(area.width * scale),
        .height = static_cast<std::uint32_t>(area.height * scale),
    };
}

} // namespace

Monitor describe_monitor(GdkMonitor* monitor) {
    GdkDisplay* display = gdk_monitor_get_display(monitor);
    int const scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle bounds;
    GdkRectangle work_area;
    gdk_monitor_get_geometry(monitor, &bounds);
    gdk_monitor_get_workarea(monitor, &work_area);
    char const* model = gdk_monitor_get_model(monitor);
    return Monitor{
        .name = model ? std::optional<std::string>(model) : std::nullopt,
        .bounds = physical(bounds, scale),
        .work_area = physical(work_area, scale),
        .scale = desktop_scale(gdk_display_get_default_screen(display), scale),
        .primary = gdk_monitor_is_primary(monitor) != FALSE,
    };
}

std::vector<Monitor> monitors() {
    std::vector<Monitor> found;
    GdkDisplay* display = gdk_display_get_default();
    // Without a default display the answer is an empty list, not an error.
    if (!display) {
        return found;
    }
    int const count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        // A slot that yields no monitor is skipped, so the list can be shorter than count.
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
            found.push_back(describe_monitor(monitor));
        }
    }
    return found;
}

Result<PhysicalPoint> cursor_position() {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) {
        return make_error("the desktop has no pointer");
    }
    gint x = 0;
    gint y = 0;
    // The position is in GDK's logical units across the whole display.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    int scale = 1;
    // A point outside every monitor keeps scale 1, so the logical position is returned unchanged.
    if (GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y)) {
        scale = gdk_monitor_get_scale_factor(monitor);
    }
    return PhysicalPoint{double(x) * scale, double(y) * scale};
}

} // namespace velmora::platform

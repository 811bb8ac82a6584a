/*
 * Lists the display monitors and reads the cursor position. monitors has EnumDisplayMonitors call
 * add_monitor once per monitor, passing the result vector through the LPARAM. Each call appends
 * the monitor's device name, bounds, work area, scale and primary flag. A monitor whose info
 * cannot be read is left out.
 */
#include "platform/screen.h"

#include "platform/win32/text_win32.h"
#include "platform/win32/window_class.h"

#include <shellscalingapi.h>

namespace velmora::platform {
namespace {

PixelRect pixel_rect(RECT const& rect) {
    return {rect.left, rect.top, static_cast<std::uint32_t>(rect.right - rect.left),
            static_cast<std::uint32_t>(rect.bottom - rect.top)};
}

double monitor_scale(HMONITOR monitor) {
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    // A failed query or a zero DPI counts as scale 1.
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) {
        return 1;
    }
    // For example, 144 DPI gives a scale of 1.5.
    return dpi_x / 96.0;
}

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        std::wstring const device = info.szDevice;
        // An empty device name becomes no name rather than an empty one.
        reinterpret_cast<std::vector<Monitor>*>(list)->push_back(Monitor{
            .name = device.empty() ? std::nullopt : std::optional(win32::to_utf8(device)),
            .bounds = pixel_rect(info.rcMonitor),
            .work_area = pixel_rect(info.rcWork),
            .scale = monitor_scale(monitor),
            .primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0,
        });
    }
    // Returning TRUE keeps the enumeration going even after a monitor is skipped.
    return TRUE;
}

} // namespace

std::vector<Monitor> monitors() {
    std::vector<Monitor> list;
    // The enumeration's result is not checked, so the list may come back empty.
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

Result<PhysicalPoint> cursor_position() {
    POINT cursor{};
    if (!GetCursorPos(&cursor)) {
        return failure_with_last_error("failed to read the cursor position");
    }
    // Screen coordinates in physical pixels, widened to double to fit PhysicalPoint.
    return PhysicalPoint{static_cast<double>(cursor.x), static_cast<double>(cursor.y)};
}

} // namespace velmora::platform

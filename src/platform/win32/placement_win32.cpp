/*
 * Works out window geometry for placement: the style bits for a window's decorations and
 * resizability, the outer size that a frame adds around a client size, the primary monitor's work
 * area and scale, and the frame's thickness on each side. frame_around is the shared step. It has
 * AdjustWindowRectEx grow a client rectangle placed at the origin, so outer_size and frame_extents
 * both read the same frame. The scale is the primary monitor's effective DPI divided by 96.
 */
#include "platform/win32/window_style.h"

#include <limits>
#include <shellscalingapi.h>

namespace velmora::platform {
namespace {

constexpr double STANDARD_DPI = 96;

RECT frame_around(PixelSize inner, DWORD style) {
    auto const clamp = [](std::uint32_t length) {
        // Clamping to LONG's maximum keeps a side above 2^31-1 from turning negative in the cast.
        return static_cast<LONG>(std::min<std::uint32_t>(length, std::numeric_limits<LONG>::max()));
    };
    RECT rect{0, 0, clamp(inner.width), clamp(inner.height)};
    // With no menu and no extended style, the rectangle grows outward by the frame: left and top
    // go below zero, and right and bottom pass the client size.
    AdjustWindowRectEx(&rect, style, FALSE, 0);
    return rect;
}

double primary_dpi() {
    HMONITOR const monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    // A failed query or a zero DPI falls back to 96, so the scale comes out as 1 rather than 0.
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) {
        return STANDARD_DPI;
    }
    return dpi_x;
}

} // namespace

DWORD window_style(Decorations decorations, Resizable resizable) {
    if (decorations == Decorations::No) {
        return WS_POPUP;
    }
    if (resizable == Resizable::No) {
        // Dropping the thick frame and the maximize box keeps the caption and system menu but
        // removes drag-resizing and maximizing.
        return WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    }
    return WS_OVERLAPPEDWINDOW;
}

SIZE outer_size(PixelSize inner, DWORD style) {
    RECT const rect = frame_around(inner, style);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

Result<MonitorGeometry> primary_monitor() {
    RECT area{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
        return make_error("the primary monitor's work area cannot be read");
    }
    return MonitorGeometry{
        .scale = primary_dpi() / STANDARD_DPI,
        .work_area = {area.left, area.top, static_cast<std::uint32_t>(area.right - area.left),
                      static_cast<std::uint32_t>(area.bottom - area.top)},
    };
}

// The frame of a standard overlapped window, which is what placement centres.
FrameExtents frame_extents(Decorations decorations) {
    if (decorations == Decorations::No) {
        return {};
    }
    // An empty client rectangle leaves only the frame. For example, a result of {-8, -31, 8, 8}
    // gives left 8, top 31, right 8 and bottom 8.
    RECT const rect = frame_around({}, WS_OVERLAPPEDWINDOW);
    return FrameExtents{
        .left = static_cast<std::uint32_t>(-rect.left),
        .right = static_cast<std::uint32_t>(rect.right),
        .top = static_cast<std::uint32_t>(-rect.top),
        .bottom = static_cast<std::uint32_t>(rect.bottom),
    };
}

} // namespace velmora::platform

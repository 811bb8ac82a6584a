#pragma once

#include "platform/error.h"
#include "platform/window.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

// One monitor of the desktop, in physical pixels on the virtual screen.
struct Monitor {
    std::optional<std::string> name;
    PixelRect bounds;
    // The bounds without the panels and docks.
    PixelRect work_area;
    // Physical pixels per logical unit (the monitor's DPI / 96).
    double scale = 1;
    bool primary = false;
    bool operator==(Monitor const&) const = default;
};

struct PhysicalPoint {
    double x = 0;
    double y = 0;
    bool operator==(PhysicalPoint const&) const = default;
};

// The desktop's monitors, the primary one flagged; empty without a display. Loop thread only.
std::vector<Monitor> monitors();

// Where the pointer is on the virtual screen. Loop thread only.
[[nodiscard]] Result<PhysicalPoint> cursor_position();

} // namespace velmora::platform

#pragma once

#include "platform/screen.h"
#include "platform/window.h"

#include <nlohmann/json.hpp>

namespace velmora::plugins {

// Geometry as pages read it, in physical pixels: {"x", "y"} and {"width", "height"}.
inline nlohmann::json position_json(platform::PixelRect const& rect) {
    return {{"x", rect.x}, {"y", rect.y}};
}

inline nlohmann::json size_json(platform::PixelRect const& rect) {
    return {{"width", rect.width}, {"height", rect.height}};
}

// {"name", "position", "size", "workArea": {"position", "size"}, "scaleFactor"}.
inline nlohmann::json monitor_json(platform::Monitor const& monitor) {
    return {
        {"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json(nullptr)},
        {"position", position_json(monitor.bounds)},
        {"size", size_json(monitor.bounds)},
        {"workArea",
         {{"position", position_json(monitor.work_area)}, {"size", size_json(monitor.work_area)}}},
        {"scaleFactor", monitor.scale},
    };
}

} // namespace velmora::plugins

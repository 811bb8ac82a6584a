/*
 * Converts a window definition into platform options. Logical sizes become whole pixels through
 * the monitor scale. When centring is asked for, the frame is added around the inner size and that
 * outer rectangle is centred in the work area.
 */
#include "runtime/window_placement.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora::runtime {
namespace {

// Example: 800 logical at scale 1.25 gives 1000; -5 gives 0; anything at or above 4294967295 is
// clamped to 4294967295.
std::uint32_t to_pixels(double logical, double scale) {
    double const pixels = std::round(logical * scale);
    // Written as a negated greater-than because every comparison with NaN is false, so NaN lands
    // in this branch.
    if (!(pixels > 0)) {
        return 0; // also NaN
    }
    if (pixels >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(pixels);
}

platform::PixelSize to_pixels(double width, double height, double scale) {
    return {to_pixels(width, scale), to_pixels(height, scale)};
}

std::int64_t centred_start(std::int64_t area_start, std::uint32_t area_length,
                           std::int64_t length) {
    // Signed 64-bit arithmetic, so a window wider than the area starts before area_start. Example:
    // area x 0, width 1920, window 1016 gives 0 + (1920 - 1016) / 2 = 452.
    return area_start + (static_cast<std::int64_t>(area_length) - length) / 2;
}

} // namespace

platform::WindowOptions window_options(config::WindowDefinition const& definition,
                                       platform::MonitorGeometry const& monitor,
                                       platform::FrameExtents const& frame) {
    platform::WindowOptions options;
    options.title = definition.title;
    options.decorations =
        definition.decorations ? platform::Decorations::Yes : platform::Decorations::No;
    options.resizable = definition.resizable ? platform::Resizable::Yes : platform::Resizable::No;
    options.inner_size = to_pixels(definition.width, definition.height, monitor.scale);
    // Set only when at least one minimum is given; the missing one counts as 0.
    if (definition.min_width || definition.min_height) {
        options.min_inner_size = to_pixels(definition.min_width.value_or(0),
                                           definition.min_height.value_or(0), monitor.scale);
    }
    if (definition.center) {
        // Example: inner width 1000 with frame left 8 and right 8 gives an outer width of 1016.
        std::int64_t const width =
            std::int64_t{options.inner_size.width} + frame.left + frame.right;
        std::int64_t const height =
            std::int64_t{options.inner_size.height} + frame.top + frame.bottom;
        auto const& area = monitor.work_area;
        // Width and height are capped at UINT32_MAX to fit the rectangle, while x and y come from
        // the uncapped sizes.
        options.outer = platform::PixelRect{
            .x = centred_start(area.x, area.width, width),
            .y = centred_start(area.y, area.height, height),
            .width = static_cast<std::uint32_t>(std::min<std::int64_t>(width, UINT32_MAX)),
            .height = static_cast<std::uint32_t>(std::min<std::int64_t>(height, UINT32_MAX)),
        };
    }
    return options;
}

} // namespace velmora::runtime

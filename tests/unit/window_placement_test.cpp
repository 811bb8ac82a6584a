/*
 * Checks how window_options turns the main window's logical definition into pixel options for a
 * monitor. Sizes are multiplied by the monitor's scale, and the outer rectangle adds the frame
 * extents and is centred in the work area. Rounding and clamping keep every size within unsigned
 * pixel range.
 */
#include "runtime/window_placement.h"

#include <gtest/gtest.h>

namespace velmora::runtime {
namespace {

config::WindowDefinition main_window() {
    return config::make_main_window();
}

TEST(WindowPlacement, ScalesLogicalSizesAndCentresInTheWorkArea) {
    struct Case {
        char const* name;
        platform::MonitorGeometry monitor;
        platform::FrameExtents frame;
        platform::PixelSize inner, minimum;
        platform::PixelRect outer;
    };
    // Each expected outer origin is the work-area origin plus half the leftover space, cut toward
    // zero. With a frame, 1040 − (860 + 31 + 8) = 141 gives y = 70; at scale 1.25, (1365 − 1600) /
    // 2 gives x = −117. A window larger than its work area gets a negative origin.
    Case const cases[] = {
        {"96 DPI", {1.0, {0, 0, 1920, 1040}}, {}, {1280, 860}, {960, 640}, {320, 90, 1280, 860}},
        {"144 DPI",
         {1.5, {0, 0, 2880, 1580}},
         {},
         {1920, 1290},
         {1440, 960},
         {480, 145, 1920, 1290}},
        {"work area below a top panel",
         {1.0, {100, 32, 1920, 1048}},
         {},
         {1280, 860},
         {960, 640},
         {420, 126, 1280, 860}},
        {"with a frame",
         {1.0, {0, 0, 1920, 1040}},
         {8, 8, 31, 8},
         {1280, 860},
         {960, 640},
         {312, 70, 1296, 899}},
        {"larger than the work area",
         {1.0, {0, 0, 1024, 768}},
         {},
         {1280, 860},
         {960, 640},
         {-128, -46, 1280, 860}},
        {"odd remainder",
         {1.25, {0, 0, 1365, 767}},
         {},
         {1600, 1075},
         {1200, 800},
         {-117, -154, 1600, 1075}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const options = window_options(main_window(), c.monitor, c.frame);
        EXPECT_EQ(options.title, "Velmora 坐席工作台");
        EXPECT_EQ(options.inner_size, c.inner);
        EXPECT_EQ(options.min_inner_size, c.minimum);
        EXPECT_EQ(options.outer, c.outer);
    }
}

TEST(WindowPlacement, RoundsAndClampsPixelSizes) {
    auto definition = main_window();
    definition.width = 100.4;
    definition.height = -5;
    definition.min_width.reset();
    definition.min_height.reset();
    definition.center = false;
    // Width 100.4 rounds to 100 and a negative height clamps to 0; with centring off and no
    // minimum, both optional results stay empty.
    auto options = window_options(definition, {1.0, {}}, {});
    EXPECT_EQ(options.inner_size, (platform::PixelSize{100, 0}));
    EXPECT_FALSE(options.min_inner_size);
    EXPECT_FALSE(options.outer);

    // 1e12 saturates at the largest 32-bit pixel count, and 100.5 rounds up to 101.
    definition.width = 1e12;
    definition.height = 100.5;
    options = window_options(definition, {1.0, {}}, {});
    EXPECT_EQ(options.inner_size, (platform::PixelSize{4294967295u, 101}));
}

} // namespace
} // namespace velmora::runtime

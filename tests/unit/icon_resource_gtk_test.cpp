/*
 * Tests the embedded application icon. load_default_window_icon gives a 32 × 32 RGBA image.
 * create_icon_resource gives handles, through load_icon, icon_info and read_bitmap_pixels, at
 * several sizes, each with a colour and a mask bitmap. The handles must be given back with
 * delete_bitmap and destroy_icon, and reads through a released handle fail.
 */
#include "config/default_window_icon.h"
#include "platform/icon_resource.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velmora::platform {
namespace {

std::set<std::uint8_t> alpha_values(std::vector<std::uint8_t> const& pixels) {
    std::set<std::uint8_t> values;
    // In RGBA the alpha byte is every fourth byte, starting at index 3.
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        values.insert(pixels[i]);
    }
    return values;
}

// Without an open display the large-icon size is 32.
TEST(EmbeddedIcon, LoadsAs32By32RgbaImageWithSoftEdges) {
    auto const image = config::load_default_window_icon();

    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 32u);
    EXPECT_EQ(image->height, 32u);
    ASSERT_EQ(image->pixels.size(), 32u * 32u * 4u);
    auto const alphas = alpha_values(image->pixels);
    EXPECT_TRUE(alphas.contains(0));
    EXPECT_TRUE(alphas.contains(255));
    // Besides fully clear (0) and fully opaque (255), at least two alpha values in between are
    // required.
    EXPECT_GE(alphas.size(), 4u) << "antialiased edges carry partial alpha";
    // Below the speech bubble the tile is blue: red comes first, blue third.
    std::uint8_t const* tile = &image->pixels[(29 * 32 + 16) * 4];
    EXPECT_EQ(tile[3], 255);
    EXPECT_GT(tile[2], tile[0] + 100);
}

// Sizes the file holds (BMP and PNG entries) and sizes made from the nearest larger or the largest.
TEST(EmbeddedIcon, LoadsAtEverySizeThroughTheSeam) {
    auto const icons = create_icon_resource();
    auto const module = icons->own_module();
    ASSERT_TRUE(module);
    for (int const size : {16, 20, 64, 96, 256, 300}) {
        SCOPED_TRACE(std::to_string(size));
        auto const icon = icons->load_icon(*module, APPLICATION_ICON_ID, size, size);
        ASSERT_TRUE(icon);
        auto const info = icons->icon_info(*icon);
        ASSERT_TRUE(info);
        ASSERT_TRUE(info->colour);
        ASSERT_TRUE(info->mask);

        auto const colour = config::read_bitmap_pixels(*icons, *info->colour, size, size);
        auto const mask = config::read_bitmap_pixels(*icons, *info->mask, size, size);

        ASSERT_TRUE(colour) << colour.error().message;
        ASSERT_TRUE(mask) << mask.error().message;
        // Byte 3 is the top-left pixel's alpha, and mask byte 0 is its first channel.
        EXPECT_EQ((*colour)[3], 0) << "the corner is transparent";
        EXPECT_EQ((*mask)[0], 255) << "and hidden by the mask";
        // For size 16: (8 × 16 + 8) × 4 = 544, the first byte of the centre pixel.
        std::size_t const centre = (static_cast<std::size_t>(size / 2) * size + size / 2) * 4;
        EXPECT_EQ((*colour)[centre + 3], 255);
        EXPECT_EQ((*mask)[centre], 0);
        // Every loop releases both bitmaps and the icon it loaded.
        icons->delete_bitmap(*info->colour);
        icons->delete_bitmap(*info->mask);
        icons->destroy_icon(*icon);
    }
}

TEST(EmbeddedIcon, RefusesOtherResourcesAndReleasedHandles) {
    auto const icons = create_icon_resource();
    auto const module = icons->own_module();
    ASSERT_TRUE(module);
    // Only APPLICATION_ICON_ID loads, and a zero width is refused.
    EXPECT_FALSE(icons->load_icon(*module, 1, 32, 32));
    EXPECT_FALSE(icons->load_icon(*module, APPLICATION_ICON_ID, 0, 32));

    auto const icon = icons->load_icon(*module, APPLICATION_ICON_ID, 32, 32);
    ASSERT_TRUE(icon);
    auto const info = icons->icon_info(*icon);
    ASSERT_TRUE(info && info->colour);
    std::vector<std::uint8_t> buffer(32 * 32 * 4);
    // Reading at width 16 from a 32-wide bitmap copies no lines.
    EXPECT_EQ(icons->read_scan_lines(*info->colour, 16, 32, buffer).lines_copied, 0)
        << "a width unlike the bitmap's";
    icons->delete_bitmap(*info->colour);
    icons->delete_bitmap(*info->mask);
    icons->destroy_icon(*icon);

    // After release the read copies nothing and reports a nonzero error, and icon_info no longer
    // knows the icon.
    auto const read = icons->read_scan_lines(*info->colour, 32, 32, buffer);
    EXPECT_EQ(read.lines_copied, 0);
    EXPECT_NE(read.last_error, 0u);
    EXPECT_FALSE(icons->icon_info(*icon));
}

} // namespace
} // namespace velmora::platform

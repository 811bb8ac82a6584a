/*
 * Table test for plugins::fit_image, comparing each result whole with the expected image. The
 * longer side becomes side and the shorter side scales by the same ratio (64×32 to 16 gives 16×8).
 * Images are grown as well as shrunk (1×1 to 3 gives 3×3).
 */
#include "plugins/core/image_fit.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using platform::RgbaImage;

// Appends the given bytes once per pixel in row order, so a four-byte pixel gives width×height×4
// bytes; uniform images keep the expected output free of rounding.
RgbaImage filled(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixel) {
    RgbaImage image{{}, width, height};
    for (std::uint32_t i = 0; i < width * height; ++i) {
        image.pixels.insert(image.pixels.end(), pixel.begin(), pixel.end());
    }
    return image;
}

TEST(FitImage, KeepsProportionsAndAveragesWhatEachPixelCovers) {
    struct Case {
        char const* name;
        RgbaImage image;
        std::uint32_t side;
        RgbaImage fitted;
    };
    // Case "halves": a 4×1 strip fitted to side 2 gives 2×1. Its first pixel averages black with
    // (200, 100, 50) to (100, 50, 25), and its second averages two equal pixels to themselves.
    std::vector<Case> const cases = {
        // Clear pixels lend no colour: red beside clear blue stays red, half covered.
        {"clear neighbours",
         {{255, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0, 0, 0}, 2, 2},
         1,
         {{255, 0, 0, 128}, 1, 1}},
        {"all clear", filled(4, 4, {9, 9, 9, 0}), 2, filled(2, 2, {0, 0, 0, 0})},
        {"halves",
         {{0, 0, 0, 255, 200, 100, 50, 255, 10, 20, 30, 255, 10, 20, 30, 255}, 4, 1},
         2,
         {{100, 50, 25, 255, 10, 20, 30, 255}, 2, 1}},
        {"wide", filled(64, 32, {1, 2, 3, 4}), 16, filled(16, 8, {1, 2, 3, 4})},
        {"tall and thin", filled(1, 16384, {5, 6, 7, 8}), 16, filled(1, 16, {5, 6, 7, 8})},
        {"grown", {{1, 2, 3, 4}, 1, 1}, 3, filled(3, 3, {1, 2, 3, 4})},
        {"already fits", filled(16, 4, {7, 7, 7, 7}), 16, filled(16, 4, {7, 7, 7, 7})},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(plugins::fit_image(test.image, test.side), test.fitted);
    }
}

} // namespace
} // namespace velmora::testing

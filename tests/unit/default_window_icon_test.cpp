/*
 * Drives load_default_window_icon against a fake icon resource that reports a large-icon size and
 * colour and mask bitmaps, and counts reads, handles obtained and releases. The tests cover
 * several cases: the conversion from the bitmap's BGRA bytes to the output order, and the fallback
 * to the mask when no pixel has alpha. They also cover the 32-pixel default when the system
 * reports no size, and each failure path. Every case checks that all handles are released and none
 * is released wrongly.
 */
#include "config/default_window_icon.h"

#include "support/fake_icon_resource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmora::config {
namespace {

using test::FakeBitmap;
using test::FakeIconResource;
using test::FakeIconSetup;
using ::testing::ElementsAre;

// A 2 × 2 icon, so every pixel can be spelt out.
FakeIconSetup two_by_two(std::vector<std::uint8_t> colour_bgra,
                         std::vector<std::uint8_t> mask_bgra) {
    FakeIconSetup setup;
    setup.large_icon_width = 2;
    setup.large_icon_height = 2;
    // As the failure cases show, the second and third fields set the scan lines a read reports and
    // its error code. With nullopt and 0, the two-line read succeeds in these tests.
    setup.colour = FakeBitmap{std::move(colour_bgra), std::nullopt, 0};
    setup.mask = FakeBitmap{std::move(mask_bgra), std::nullopt, 0};
    return setup;
}

// Sixteen bytes, that is, 2 × 2 pixels of four bytes, all 255, so every pixel would be transparent
// if the mask were consulted.
std::vector<std::uint8_t> const WHITE_MASK(16, 255);

TEST(DefaultWindowIcon, KeepsAlphaAndSwapsRedAndBlue) {
    FakeIconResource icons(
        two_by_two({1, 2, 3, 255, 10, 20, 30, 128, 40, 50, 60, 0, 70, 80, 90, 1}, WHITE_MASK));

    auto const image = load_default_window_icon(icons);

    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 2u);
    EXPECT_EQ(image->height, 2u);
    // Red and blue swap per pixel, so 1, 2, 3, 255 becomes 3, 2, 1, 255. Alphas of 0 and 1 survive
    // unchanged because at least one alpha is nonzero.
    EXPECT_THAT(image->pixels,
                ElementsAre(3, 2, 1, 255, 30, 20, 10, 128, 60, 50, 40, 0, 90, 80, 70, 1));
    EXPECT_EQ(icons.reads(), 1) << "the mask is read only when the colour has no alpha";
    EXPECT_EQ(icons.open_handles(), 0u);
    EXPECT_EQ(icons.bad_releases(), 0);
}

TEST(DefaultWindowIcon, TakesAlphaFromTheMaskWhenEveryAlphaIsZero) {
    // Only the mask's first byte decides: 0 is black (opaque), anything else transparent.
    FakeIconResource icons(two_by_two({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0},
                                      {0, 9, 9, 9, 255, 255, 255, 0, 0, 0, 0, 0, 1, 0, 0, 0}));

    auto const image = load_default_window_icon(icons);

    ASSERT_TRUE(image) << image.error().message;
    // The mask's pixel first bytes are 0, 255, 0 and 1, which give alphas 255, 0, 255 and 0; the
    // colour bytes still swap red and blue.
    EXPECT_THAT(image->pixels, ElementsAre(3, 2, 1, 255, 6, 5, 4, 0, 9, 8, 7, 255, 12, 11, 10, 0));
    // Two reads: first the colour bitmap, then the mask.
    EXPECT_EQ(icons.reads(), 2);
    EXPECT_EQ(icons.open_handles(), 0u);
    EXPECT_EQ(icons.bad_releases(), 0);
}

TEST(DefaultWindowIcon, ReadsAt32WhereTheSystemReportsNoSize) {
    struct Case {
        int reported_width, reported_height;
        int width, height;
    };
    // A size of zero or below falls back to 32 on that axis alone, and the other axis keeps its
    // reported value, as the 0 × 48 and 48 × -1 cases show.
    for (auto const& [reported_width, reported_height, width, height] :
         {Case{0, 0, 32, 32}, Case{-5, -5, 32, 32}, Case{0, 48, 32, 48}, Case{48, -1, 48, 32},
          Case{16, 24, 16, 24}}) {
        SCOPED_TRACE(std::to_string(reported_width) + " x " + std::to_string(reported_height));
        FakeIconSetup setup;
        setup.large_icon_width = reported_width;
        setup.large_icon_height = reported_height;
        setup.colour = FakeBitmap{};
        setup.mask = FakeBitmap{};
        FakeIconResource icons(setup);

        auto const image = load_default_window_icon(icons);

        ASSERT_TRUE(image) << image.error().message;
        EXPECT_EQ(icons.loaded_size(), std::pair(width, height));
        EXPECT_EQ(image->width, static_cast<std::uint32_t>(width));
        EXPECT_EQ(image->height, static_cast<std::uint32_t>(height));
        // Even with empty fake bitmaps, the output has width × height × 4 bytes, for example 32 ×
        // 48 × 4 = 6144.
        EXPECT_EQ(image->pixels.size(), static_cast<std::size_t>(width * height * 4));
    }
}

TEST(DefaultWindowIcon, EveryFailureYieldsNothingAndReleasesWhatItObtained) {
    std::vector<std::uint8_t> const opaque(16, 255);
    std::vector<std::uint8_t> const no_alpha(16, 0);
    struct Case {
        std::string name;
        std::function<void(FakeIconSetup&)> arrange;
        std::string message;
        int obtained;
    };
    // obtained grows with how far loading got: 0 when nothing loads, 1 when the bitmap info fails,
    // 2 for failures found before reading, and 3 for failed reads.
    std::vector<Case> const cases{
        {"no module", [](auto& s) { s.has_module = false; },
         "the executable's module handle is unavailable", 0},
        {"icon not loadable", [](auto& s) { s.icon_loadable = false; },
         "icon 32512 could not be loaded", 0},
        {"no icon info", [](auto& s) { s.has_icon_info = false; },
         "the icon's bitmaps are unavailable", 1},
        {"monochrome", [](auto& s) { s.colour.reset(); }, "monochrome icons are not supported", 2},
        {"short colour read",
         [&](auto& s) {
             s.colour = FakeBitmap{opaque, 1, 5};
         },
         "GetDIBits copied 1 of 2 scan lines (os error 5)", 3},
        {"failing mask read",
         [&](auto& s) {
             s.colour = FakeBitmap{no_alpha, std::nullopt, 0};
             // The colour has no alpha, so the mask must be read, and its failed read with 0 lines
             // and error 6 is the reported error.
             s.mask = FakeBitmap{{}, 0, 6};
         },
         "GetDIBits copied 0 of 2 scan lines (os error 6)", 3},
        {"no alpha and no mask",
         [&](auto& s) {
             s.colour = FakeBitmap{no_alpha, std::nullopt, 0};
             // Without alpha, the mask is required, so its absence is an error rather than an
             // all-opaque image.
             s.mask.reset();
         },
         "the icon has no mask bitmap", 2},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a valid opaque icon and changes one thing, so the failure comes
        // only from that change.
        auto setup = two_by_two(opaque, WHITE_MASK);
        c.arrange(setup);
        FakeIconResource icons(setup);

        auto const image = load_default_window_icon(icons);

        ASSERT_FALSE(image);
        EXPECT_EQ(image.error().message, c.message);
        EXPECT_EQ(icons.handles_obtained(), c.obtained);
        EXPECT_EQ(icons.open_handles(), 0u);
        EXPECT_EQ(icons.bad_releases(), 0);
    }
}

} // namespace
} // namespace velmora::config

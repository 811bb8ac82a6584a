/*
 * Checks that create_rgba_icon turns a buffer of red, green, blue and alpha bytes into an icon
 * whose colour bitmap holds the same pixels. It also checks that the function refuses any buffer
 * whose byte count is not width times height times four. colour_bits reads the bitmap back from
 * the system so the first test can compare it channel by channel. The second test runs a table of
 * malformed images.
 */
#include "platform/win32/rgba_icon.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

// The icon's colour bitmap as the system holds it: top-down rows of blue, green, red, alpha.
std::vector<std::uint8_t> colour_bits(HICON icon, int side) {
    ICONINFO info{};
    EXPECT_TRUE(GetIconInfo(icon, &info));
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = side;
    // A negative height asks GetDIBits for top-down rows, so byte offsets in bits line up with
    // offsets in image.pixels.
    format.bmiHeader.biHeight = -side;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> bits(std::size_t(side) * side * 4);
    HDC const context = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDIBits(context, info.hbmColor, 0, side, bits.data(), &format, DIB_RGB_COLORS),
              side);
    DeleteDC(context);
    // GetIconInfo gives the caller its own colour and mask bitmaps, so both are deleted here.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bits;
}

TEST(RgbaIcon, KeepsEveryPixelWithItsAlpha) {
    constexpr int SIDE = 4;
    RgbaImage image{{}, SIDE, SIDE};
    for (int at = 0; at < SIDE * SIDE; ++at) {
        // For example, at 3 gives v 48 and the pixel {48, 49, 50, 207}. Every channel differs, so
        // a swapped or dropped channel shows up. The largest v is 240, which still fits in a byte.
        std::uint8_t const v = static_cast<std::uint8_t>(at * 16);
        image.pixels.insert(image.pixels.end(),
                            {v, std::uint8_t(v + 1), std::uint8_t(v + 2), std::uint8_t(255 - v)});
    }
    auto icon = create_rgba_icon(image);
    ASSERT_TRUE(icon) << icon.error().message;
    auto const bits = colour_bits(*icon, SIDE);
    for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
        SCOPED_TRACE(at);
        // The bitmap stores blue first, so its first byte matches the image's third byte and its
        // third byte the image's first. Green and alpha stay in place.
        EXPECT_EQ(bits[at], image.pixels[at + 2]);
        EXPECT_EQ(bits[at + 1], image.pixels[at + 1]);
        EXPECT_EQ(bits[at + 2], image.pixels[at]);
        EXPECT_EQ(bits[at + 3], image.pixels[at + 3]);
    }
    DestroyIcon(*icon);
}

TEST(RgbaIcon, RefusesByteCountsThatDoNotFitTheSize) {
    struct Case {
        char const* name;
        RgbaImage image;
    };
    Case const cases[] = {
        {"empty", {}},
        {"one byte short", {std::vector<std::uint8_t>(63), 4, 4}},
        {"one byte over", {std::vector<std::uint8_t>(65), 4, 4}},
        {"not a multiple of four", {std::vector<std::uint8_t>(6), 1, 1}},
        {"zero width", {std::vector<std::uint8_t>(16), 0, 4}},
        {"a product that wraps in 32 bits", {std::vector<std::uint8_t>(4), 65536, 65536}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(create_rgba_icon(c.image));
    }
}

} // namespace
} // namespace velmora::platform

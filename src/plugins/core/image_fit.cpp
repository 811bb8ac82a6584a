/*
 * Resizes an RGBA image so that its longer side matches the requested length. Each output pixel is
 * an alpha-weighted box average of the source pixels it covers. When the size would not change,
 * the image is returned as it is.
 */
#include "plugins/core/image_fit.h"

#include <algorithm>
#include <array>

namespace velmora::plugins {
namespace {

struct Span {
    std::uint32_t begin;
    std::uint32_t end;
};

// The source pixels that the pixel `at` of `count` covers along a side of `length` pixels: the
// ones it overlaps when shrinking, the one it falls on when growing.
Span covered(std::uint32_t at, std::uint32_t count, std::uint32_t length) {
    // begin rounds down and end rounds up: shrinking 10 pixels to 4 gives output pixel 1 the
    // source range 2..5 (10/4=2, 23/4=5). end is at least begin+1, so growing still covers one
    // pixel.
    auto const begin = static_cast<std::uint32_t>(std::uint64_t{at} * length / count);
    auto const end =
        static_cast<std::uint32_t>((std::uint64_t{at + 1} * length + count - 1) / count);
    return {begin, std::max(end, begin + 1)};
}

void append_average(platform::RgbaImage const& image, Span rows, Span columns,
                    std::vector<std::uint8_t>& out) {
    std::uint64_t alpha = 0;
    std::array<std::uint64_t, 3> colour{};
    for (auto y = rows.begin; y < rows.end; ++y) {
        auto const* pixel =
            image.pixels.data() + (std::size_t{y} * image.width + columns.begin) * 4;
        for (auto x = columns.begin; x < columns.end; ++x, pixel += 4) {
            alpha += pixel[3];
            for (std::size_t channel = 0; channel < 3; ++channel) {
                // Colour is multiplied by alpha before summing, so fully clear pixels add no
                // colour to the average.
                colour[channel] += std::uint64_t{pixel[channel]} * pixel[3];
            }
        }
    }
    if (alpha == 0) {
        out.insert(out.end(), {0, 0, 0, 0});
        return;
    }
    for (auto const sum : colour) {
        // Dividing by the alpha sum, with rounding, undoes the weighting. Alpha itself is averaged
        // over all covered pixels, clear ones included.
        out.push_back(static_cast<std::uint8_t>((sum + alpha / 2) / alpha));
    }
    std::uint64_t const count =
        std::uint64_t{rows.end - rows.begin} * (columns.end - columns.begin);
    out.push_back(static_cast<std::uint8_t>((alpha + count / 2) / count));
}

} // namespace

platform::RgbaImage fit_image(platform::RgbaImage const& image, std::uint32_t side) {
    std::uint64_t const longer = std::max(image.width, image.height);
    // Rounds to the nearest pixel and keeps at least 1; for example, 100x50 fitted to 16 gives
    // 16x8 ((50*16+50)/100 = 8).
    auto const scaled = [&](std::uint32_t length) {
        return static_cast<std::uint32_t>(
            std::max<std::uint64_t>(1, (std::uint64_t{length} * side + longer / 2) / longer));
    };
    platform::RgbaImage fitted{{}, scaled(image.width), scaled(image.height)};
    if (fitted.width == image.width && fitted.height == image.height) {
        return image;
    }
    fitted.pixels.reserve(std::size_t{fitted.width} * fitted.height * 4);
    for (std::uint32_t y = 0; y < fitted.height; ++y) {
        Span const rows = covered(y, fitted.height, image.height);
        for (std::uint32_t x = 0; x < fitted.width; ++x) {
            append_average(image, rows, covered(x, fitted.width, image.width), fitted.pixels);
        }
    }
    return fitted;
}

} // namespace velmora::plugins

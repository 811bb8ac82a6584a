/*
 * Builds an HICON from an RGBA image. After checking that the byte count matches the dimensions,
 * it makes two GDI bitmaps: a top-down 32-bit colour bitmap with red and blue swapped, and an
 * all-zero monochrome mask. Bitmap owns each one, so both are deleted on every return.
 * CreateIconIndirect builds the icon from them; only the icon passes to the caller.
 */
#include "platform/win32/rgba_icon.h"

#include "platform/win32/window_class.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace velmora::platform {
namespace {

// Owns one GDI bitmap.
struct Bitmap {
    // Null when creating the bitmap failed; the destructor then deletes nothing.
    HBITMAP handle = nullptr;
    ~Bitmap() {
        if (handle) {
            DeleteObject(handle);
        }
    }
};

bool has_pixel_count(RgbaImage const& image) {
    // Each side is capped at INT32_MAX because both bitmaps take int sides and the colour bitmap
    // negates its height.
    constexpr std::uint32_t SIDE_LIMIT = std::numeric_limits<std::int32_t>::max();
    // Below 2^62, so the byte count cannot wrap.
    std::uint64_t const pixels = std::uint64_t{image.width} * image.height;
    // Both the quotient and the remainder are checked. For example, 9 bytes for a 1x2 image gives
    // 9/4 = 2 pixels but leaves 1 byte over, so the check fails.
    return image.width > 0 && image.height > 0 && image.width <= SIDE_LIMIT &&
           image.height <= SIDE_LIMIT && image.pixels.size() / 4 == pixels &&
           image.pixels.size() % 4 == 0;
}

// An all-zero monochrome mask, rows padded to 16 bits: the colour bitmap's alpha alone decides
// what shows.
HBITMAP zero_mask(RgbaImage const& image) {
    // For example, width 20 gives (20+15)/16*2 = 4 bytes per row: 20 bits padded to two 16-bit
    // words.
    std::size_t const stride = (std::size_t{image.width} + 15) / 16 * 2;
    std::vector<std::uint8_t> const zeros(stride * image.height, 0);
    return CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height), 1, 1,
                        zeros.data());
}

// A top-down 32-bit colour bitmap in the system's blue, green, red, alpha order.
HBITMAP colour_bitmap(RgbaImage const& image) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(image.width);
    // A negative height makes the rows run top to bottom, in the same order as the image.
    info.bmiHeader.biHeight = -static_cast<LONG>(image.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP const bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) {
        return nullptr;
    }
    auto* out = static_cast<std::uint8_t*>(bits);
    // At 32 bits per pixel rows need no padding, so the image's bytes and the section's bytes line
    // up one to one.
    for (std::size_t at = 0; at < image.pixels.size(); at += 4) {
        // Red and blue trade places: an r, g, b, a pixel is stored as b, g, r, a.
        out[at] = image.pixels[at + 2];
        out[at + 1] = image.pixels[at + 1];
        out[at + 2] = image.pixels[at];
        out[at + 3] = image.pixels[at + 3];
    }
    return bitmap;
}

} // namespace

Result<HICON> create_rgba_icon(RgbaImage const& image) {
    if (!has_pixel_count(image)) {
        return make_error("the image's byte count does not give width times height pixels");
    }
    Bitmap colour{colour_bitmap(image)};
    Bitmap mask{zero_mask(image)};
    // On either failure, both Bitmap destructors still free whichever bitmap was made.
    if (!colour.handle || !mask.handle) {
        return failure_with_last_error("failed to create the icon's bitmaps");
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.handle;
    info.hbmColor = colour.handle;
    HICON const icon = CreateIconIndirect(&info);
    if (!icon) {
        return failure_with_last_error("failed to create the icon");
    }
    return icon;
}

} // namespace velmora::platform

/*
 * Reads the executable's application icon at the system's large-icon size and turns it into an
 * RGBA image. The icon is loaded, its colour and mask bitmaps are fetched, the colour bitmap's
 * BGRA pixels are read, an alpha channel is taken from the mask when the colour pixels carry none,
 * and red and blue are swapped last. ObtainedHandles is created right after the load succeeds, so
 * each later return releases the icon and any bitmaps recorded with hold.
 */
#include "config/default_window_icon.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

namespace velmora::config {
namespace {

using platform::BitmapHandle;
using platform::IconHandle;
using platform::IconResource;

// Used for a side when the system reports zero or a negative size.
constexpr int FALLBACK_ICON_SIZE = 32;
constexpr std::size_t BYTES_PER_PIXEL = 4;

// Releases what one load obtained, on every path out: colour bitmap, mask bitmap, then the icon.
class ObtainedHandles {
public:
    ObtainedHandles(IconResource& icons, IconHandle icon) : m_icons(icons), m_icon(icon) {}
    ObtainedHandles(ObtainedHandles const&) = delete;
    ObtainedHandles& operator=(ObtainedHandles const&) = delete;
    // Only bitmaps passed in through hold are deleted; the icon itself is destroyed on every exit.
    ~ObtainedHandles() {
        for (auto const& bitmap : {m_info.colour, m_info.mask}) {
            if (bitmap) {
                m_icons.delete_bitmap(*bitmap);
            }
        }
        m_icons.destroy_icon(m_icon);
    }

    void hold(platform::IconInfo const& info) { m_info = info; }

private:
    IconResource& m_icons;
    IconHandle m_icon;
    platform::IconInfo m_info;
};

// For example a reported 48 stays 48, while 0 or -1 becomes 32.
int icon_dimension(IconResource& icons, platform::SystemMetric metric) {
    int const value = icons.system_metric(metric);
    return value > 0 ? value : FALLBACK_ICON_SIZE;
}

// Looks only at byte 3 of each four-byte pixel, the alpha byte in BGRA order; two pixels mean
// bytes 3 and 7. An empty buffer yields false.
bool has_alpha(std::vector<std::uint8_t> const& bgra) {
    for (std::size_t i = 3; i < bgra.size(); i += BYTES_PER_PIXEL) {
        if (bgra[i] != 0) {
            return true;
        }
    }
    return false;
}

// An icon without an alpha channel is opaque exactly where its AND mask is black.
Result<void> take_alpha_from_mask(IconResource& icons, std::optional<BitmapHandle> mask, int width,
                                  int height, std::vector<std::uint8_t>& bgra) {
    if (!mask) {
        return make_error("the icon has no mask bitmap");
    }
    auto const mask_pixels = read_bitmap_pixels(icons, *mask, width, height);
    if (!mask_pixels) {
        return std::unexpected(mask_pixels.error());
    }
    // Uses the shorter of the two buffers so neither is read past its end.
    std::size_t const count = std::min(bgra.size(), mask_pixels->size()) / BYTES_PER_PIXEL;
    for (std::size_t pixel = 0; pixel < count; ++pixel) {
        // The mask's first byte per pixel decides: 0 gives alpha 255, anything else gives alpha 0.
        bool const opaque = (*mask_pixels)[pixel * BYTES_PER_PIXEL] == 0;
        bgra[pixel * BYTES_PER_PIXEL + 3] = opaque ? 255 : 0;
    }
    return {};
}

void swap_red_and_blue(std::vector<std::uint8_t>& pixels) {
    // Turns BGRA into RGBA in place; a trailing partial pixel is left as is.
    for (std::size_t i = 0; i + BYTES_PER_PIXEL <= pixels.size(); i += BYTES_PER_PIXEL) {
        std::swap(pixels[i], pixels[i + 2]);
    }
}

} // namespace

Result<std::vector<std::uint8_t>> read_bitmap_pixels(IconResource& icons, BitmapHandle bitmap,
                                                     int width, int height) {
    // Negative sides count as 0, so the buffer is never given a negative size.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(std::max(width, 0)) *
                                     static_cast<std::size_t>(std::max(height, 0)) *
                                     BYTES_PER_PIXEL);
    auto const read = icons.read_scan_lines(bitmap, width, height, pixels);
    // A partial copy counts as a failure, and the message carries the lines copied and the OS
    // error number.
    if (read.lines_copied != height) {
        return make_error("GetDIBits copied " + std::to_string(read.lines_copied) + " of " +
                          std::to_string(height) + " scan lines (os error " +
                          std::to_string(read.last_error) + ")");
    }
    return pixels;
}

Result<platform::RgbaImage> load_default_window_icon(IconResource& icons) {
    int const width = icon_dimension(icons, platform::SystemMetric::LargeIconWidth);
    int const height = icon_dimension(icons, platform::SystemMetric::LargeIconHeight);
    auto const module = icons.own_module();
    if (!module) {
        return make_error("the executable's module handle is unavailable");
    }
    auto const icon = icons.load_icon(*module, platform::APPLICATION_ICON_ID, width, height);
    if (!icon) {
        return make_error("icon 32512 could not be loaded");
    }
    // From here on, every return releases the icon.
    ObtainedHandles handles(icons, *icon);
    auto const info = icons.icon_info(*icon);
    if (!info) {
        return make_error("the icon's bitmaps are unavailable");
    }
    // Recorded before the colour check so that a mask is still deleted when the colour bitmap is
    // missing.
    handles.hold(*info);
    if (!info->colour) {
        return make_error("monochrome icons are not supported");
    }
    auto pixels = read_bitmap_pixels(icons, *info->colour, width, height);
    if (!pixels) {
        return std::unexpected(pixels.error());
    }
    // Only an icon whose alpha bytes are all zero takes its alpha from the mask.
    if (!has_alpha(*pixels)) {
        if (auto masked = take_alpha_from_mask(icons, info->mask, width, height, *pixels);
            !masked) {
            return std::unexpected(masked.error());
        }
    }
    // Done after the alpha step, which relies on the BGRA layout.
    swap_red_and_blue(*pixels);
    return platform::RgbaImage{std::move(*pixels), static_cast<std::uint32_t>(width),
                               static_cast<std::uint32_t>(height)};
}

// The icon resources live until this function returns, which covers every release made inside the
// call.
std::optional<platform::RgbaImage> load_default_window_icon() {
    auto const icons = platform::create_icon_resource();
    auto image = load_default_window_icon(*icons);
    if (!image) {
        return std::nullopt;
    }
    return std::move(*image);
}

} // namespace velmora::config

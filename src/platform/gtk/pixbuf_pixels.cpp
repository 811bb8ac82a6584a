/*
 * Converts between GdkPixbuf images and packed, top-down BGRA byte vectors, swapping red and blue
 * in both directions. Both functions walk the pixbuf through its rowstride, because pixbuf rows
 * can be longer than their pixels, while the vector always has exactly four bytes a pixel and no
 * row padding.
 */
#include "platform/gtk/pixbuf_pixels.h"

#include <cstddef>

namespace velmora::platform {

std::vector<std::uint8_t> bgra_from_pixbuf(GdkPixbuf* pixbuf) {
    std::size_t const width = static_cast<std::size_t>(gdk_pixbuf_get_width(pixbuf));
    std::size_t const height = static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf));
    std::size_t const channels = static_cast<std::size_t>(gdk_pixbuf_get_n_channels(pixbuf));
    // Rows start stride bytes apart, not width times channels: a 3-pixel RGB row has 9 bytes of
    // pixels, but its stride may be larger.
    std::size_t const stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    guint8 const* source = gdk_pixbuf_read_pixels(pixbuf);
    // Always four bytes a pixel, whether the pixbuf has three channels or four.
    std::vector<std::uint8_t> bgra(width * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            // For example, with stride 12 and 3 channels, pixel (2, 1) starts at byte 12 + 6 = 18.
            guint8 const* in = source + y * stride + x * channels;
            std::uint8_t* out = &bgra[(y * width + x) * 4];
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            // A pixbuf without alpha yields fully opaque pixels.
            out[3] = channels == 4 ? in[3] : 255;
        }
    }
    return bgra;
}

GdkPixbuf* pixbuf_from_bgra(std::vector<std::uint8_t> const& bgra, int width, int height,
                            HasAlpha alpha) {
    gboolean const with_alpha = alpha == HasAlpha::Yes;
    // Null means the pixbuf could not be allocated; the caller gets null too.
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, with_alpha, 8, width, height);
    if (!pixbuf) {
        return nullptr;
    }
    std::size_t const channels = with_alpha ? 4 : 3;
    std::size_t const stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    guint8* target = gdk_pixbuf_get_pixels(pixbuf);
    // The loops read width times height times 4 bytes from bgra, so it must hold at least that
    // many.
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            std::uint8_t const* in = &bgra[(y * static_cast<std::size_t>(width) + x) * 4];
            guint8* out = target + y * stride + x * channels;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            // Without an alpha channel the input's alpha byte is dropped.
            if (with_alpha) {
                out[3] = in[3];
            }
        }
    }
    return pixbuf;
}

} // namespace velmora::platform

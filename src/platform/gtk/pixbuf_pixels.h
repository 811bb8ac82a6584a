#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

namespace velmora::platform {

// A pixbuf's pixels as rows from top to bottom, four bytes a pixel in the order blue, green, red,
// alpha; alpha is 255 where the pixbuf has none. The pixbuf must be 8-bit RGB or RGBA.
std::vector<std::uint8_t> bgra_from_pixbuf(GdkPixbuf* pixbuf);

// A new pixbuf holding top-down blue, green, red, alpha pixels, with an alpha channel only when
// `alpha` is HasAlpha::Yes; nothing when it cannot be allocated.
enum class HasAlpha { No, Yes };
GdkPixbuf* pixbuf_from_bgra(std::vector<std::uint8_t> const& bgra, int width, int height,
                            HasAlpha alpha);

} // namespace velmora::platform

#include "platform/icon_resource.h"

#include "platform/gtk/ico_reader.h"
#include "platform/gtk/pixbuf_pixels.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace velmora::embedded {
std::span<unsigned char const> icon_ico();
} // namespace velmora::embedded

namespace velmora::platform {
namespace {

// The error codes a GetDIBits caller would see.
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;

constexpr int BASE_ICON_SIZE = 32;
// The executable is the only module, and it carries the embedded icon file.
constexpr ModuleHandle OWN_MODULE{1};

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra; // rows from top to bottom
};

struct Icon {
    std::optional<Bitmap> colour;
    Bitmap mask;
};

struct PixbufUnref {
    void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufUnref>;

// 32 scaled by the primary monitor's integer scale factor once a display is open, else 32. The
// icon is read on the start-up thread before the event loop opens a display, so in practice 32.
int large_icon_size() {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) {
        return BASE_ICON_SIZE;
    }
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    return monitor ? BASE_ICON_SIZE * std::max(gdk_monitor_get_scale_factor(monitor), 1)
                   : BASE_ICON_SIZE;
}

bool any_alpha(std::vector<std::uint8_t> const& bgra) {
    for (std::size_t i = 3; i < bgra.size(); i += 4) {
        if (bgra[i] != 0) {
            return true;
        }
    }
    return false;
}

// Resamples like the system does when the file holds no image of the asked size. Without an alpha
// channel the colours are scaled on their own, since zero alpha would blank them.
std::optional<Bitmap> scale_bitmap(Bitmap source, int width, int height,
                                   GdkInterpType interpolation) {
    if (source.width == width && source.height == height) {
        return source;
    }
    bool const alpha = any_alpha(source.bgra);
    PixbufPtr const original(pixbuf_from_bgra(source.bgra, source.width, source.height,
                                              alpha ? HasAlpha::Yes : HasAlpha::No));
    if (!original) {
        return std::nullopt;
    }
    PixbufPtr const scaled(gdk_pixbuf_scale_simple(original.get(), width, height, interpolation));
    if (!scaled) {
        return std::nullopt;
    }
    Bitmap bitmap{width, height, bgra_from_pixbuf(scaled.get())};
    if (!alpha) {
        for (std::size_t i = 3; i < bitmap.bgra.size(); i += 4) {
            bitmap.bgra[i] = 0;
        }
    }
    return bitmap;
}

std::optional<Icon> icon_from_file(std::span<std::uint8_t const> file, int width, int height) {
    auto const entries = read_ico_directory(file);
    if (!entries) {
        return std::nullopt;
    }
    auto const& entry = pick_ico_entry(*entries, static_cast<std::uint32_t>(width),
                                       static_cast<std::uint32_t>(height));
    auto image = decode_ico_entry(entry);
    if (!image) {
        return std::nullopt;
    }
    int const entry_width = static_cast<int>(image->width);
    int const entry_height = static_cast<int>(image->height);
    // The mask stays two-valued.
    auto mask = scale_bitmap({entry_width, entry_height, std::move(image->mask)}, width, height,
                             GDK_INTERP_NEAREST);
    if (!mask) {
        return std::nullopt;
    }
    Icon icon{std::nullopt, std::move(*mask)};
    if (image->colour) {
        icon.colour = scale_bitmap({entry_width, entry_height, std::move(*image->colour)}, width,
                                   height, GDK_INTERP_HYPER);
        if (!icon.colour) {
            return std::nullopt;
        }
    }
    return icon;
}

// The embedded .ico decoded by our own reader; bitmaps are plain pixel buffers behind handles.
class GtkIconResource final : public IconResource {
public:
    int system_metric(SystemMetric) override { return large_icon_size(); }

    std::optional<ModuleHandle> own_module() override { return OWN_MODULE; }

    std::optional<IconHandle> load_icon(ModuleHandle module, std::uint16_t resource_id, int width,
                                        int height) override {
        if (module != OWN_MODULE || resource_id != APPLICATION_ICON_ID || width <= 0 ||
            height <= 0) {
            return std::nullopt;
        }
        auto icon = icon_from_file(embedded::icon_ico(), width, height);
        if (!icon) {
            return std::nullopt;
        }
        auto const handle = next_handle();
        m_icons.emplace(handle, std::move(*icon));
        return IconHandle{handle};
    }

    // Like GetIconInfo, every bitmap is a fresh copy of its own.
    std::optional<IconInfo> icon_info(IconHandle icon) override {
        auto const found = m_icons.find(std::to_underlying(icon));
        if (found == m_icons.end()) {
            return std::nullopt;
        }
        IconInfo info;
        if (found->second.colour) {
            info.colour = add_bitmap(*found->second.colour);
        }
        info.mask = add_bitmap(found->second.mask);
        return info;
    }

    ScanLineRead read_scan_lines(BitmapHandle handle, int width, int height,
                                 std::span<std::uint8_t> buffer) override {
        auto const found = m_bitmaps.find(std::to_underlying(handle));
        if (found == m_bitmaps.end()) {
            return {0, ERROR_INVALID_HANDLE};
        }
        Bitmap const& bitmap = found->second;
        std::size_t const row_bytes = static_cast<std::size_t>(std::max(width, 0)) * 4;
        if (width != bitmap.width || height <= 0 ||
            buffer.size() < row_bytes * static_cast<std::size_t>(height)) {
            return {0, ERROR_INVALID_PARAMETER};
        }
        int const lines = std::min(height, bitmap.height);
        std::copy_n(bitmap.bgra.begin(), row_bytes * static_cast<std::size_t>(lines),
                    buffer.begin());
        return {lines, 0};
    }

    void destroy_icon(IconHandle icon) override { m_icons.erase(std::to_underlying(icon)); }

    void delete_bitmap(BitmapHandle bitmap) override {
        m_bitmaps.erase(std::to_underlying(bitmap));
    }

private:
    std::uintptr_t next_handle() { return m_next_handle++; }

    BitmapHandle add_bitmap(Bitmap bitmap) {
        auto const handle = next_handle();
        m_bitmaps.emplace(handle, std::move(bitmap));
        return BitmapHandle{handle};
    }

    std::map<std::uintptr_t, Icon> m_icons;
    std::map<std::uintptr_t, Bitmap> m_bitmaps;
    std::uintptr_t m_next_handle = 1;
};

} // namespace

std::unique_ptr<IconResource> create_icon_resource() {
    return std::make_unique<GtkIconResource>();
}

} // namespace velmora::platform

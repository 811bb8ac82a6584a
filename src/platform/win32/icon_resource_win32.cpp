/*
 * Implements IconResource over the system's icon and bitmap calls: screen metrics, the program's
 * own module, icons loaded from resources, an icon's colour and mask bitmaps, and a bitmap's
 * pixels read as top-down 32-bit rows. Every system handle crosses the interface as an integer
 * value, converted by from_handle and to_handle, so callers never hold Windows types. Icons from
 * load_icon go back through destroy_icon, and the bitmaps GetIconInfo makes for icon_info are the
 * caller's to free through delete_bitmap.
 */
#include "platform/icon_resource.h"

#include <windows.h>

#include <utility>

namespace velmora::platform {
namespace {

// Turns the integer back into the pointer-typed handle; the round trip through uintptr_t keeps
// every bit.
template <typename Handle> Handle from_handle(auto handle) {
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(handle));
}

// Brace-initialises the handle enum from the pointer's integer value.
template <typename Value> Value to_handle(void* handle) {
    return Value{reinterpret_cast<std::uintptr_t>(handle)};
}

// A missing bitmap, such as the colour bitmap of a monochrome icon, stays empty rather than
// becoming a zero handle.
std::optional<BitmapHandle> bitmap_handle(HBITMAP bitmap) {
    if (!bitmap) {
        return std::nullopt;
    }
    return to_handle<BitmapHandle>(bitmap);
}

// 32 bits a pixel, rows from top to bottom, no compression.
BITMAPINFO top_down_layout(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks for top-down rows, so row 0 is the top of the image.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// GDI's icons and bitmaps, each handle passed through as an opaque value.
class Win32IconResource final : public IconResource {
public:
    int system_metric(SystemMetric metric) override {
        return GetSystemMetrics(static_cast<int>(metric));
    }

    std::optional<ModuleHandle> own_module() override {
        HMODULE const module = GetModuleHandleW(nullptr);
        if (!module) {
            return std::nullopt;
        }
        return to_handle<ModuleHandle>(module);
    }

    std::optional<IconHandle> load_icon(ModuleHandle module, std::uint16_t resource_id, int width,
                                        int height) override {
        HANDLE const icon = LoadImageW(from_handle<HINSTANCE>(std::to_underlying(module)),
                                       MAKEINTRESOURCEW(resource_id), IMAGE_ICON, width, height, 0);
        if (!icon || icon == INVALID_HANDLE_VALUE) {
            return std::nullopt;
        }
        return to_handle<IconHandle>(icon);
    }

    std::optional<IconInfo> icon_info(IconHandle icon) override {
        ICONINFO info{};
        if (!GetIconInfo(from_handle<HICON>(std::to_underlying(icon)), &info)) {
            return std::nullopt;
        }
        return IconInfo{bitmap_handle(info.hbmColor), bitmap_handle(info.hbmMask)};
    }

    ScanLineRead read_scan_lines(BitmapHandle bitmap, int width, int height,
                                 std::span<std::uint8_t> buffer) override {
        // Each row takes width * 4 bytes; dividing rather than multiplying cannot overflow. For 32
        // by 32 a 4095-byte buffer gives 4095 / 4 / 32 = 31 rows, fewer than 32, so it is refused.
        if (width <= 0 || height <= 0 ||
            buffer.size() / 4 / static_cast<std::size_t>(width) <
                static_cast<std::size_t>(height)) {
            return {0, ERROR_INVALID_PARAMETER};
        }
        // GetDIBits needs a device context to convert the bitmap into the requested layout; a
        // memory one compatible with the screen serves.
        HDC const context = CreateCompatibleDC(nullptr);
        if (!context) {
            return {0, GetLastError()};
        }
        BITMAPINFO layout = top_down_layout(width, height);
        // GetDIBits returns the number of rows copied; any count short of height is reported with
        // the system's error code.
        int const lines =
            GetDIBits(context, from_handle<HBITMAP>(std::to_underlying(bitmap)), 0,
                      static_cast<UINT>(height), buffer.data(), &layout, DIB_RGB_COLORS);
        // Read before DeleteDC, which may set it anew.
        DWORD const error = lines == height ? 0 : GetLastError();
        DeleteDC(context);
        return {lines, error};
    }

    void destroy_icon(IconHandle icon) override {
        DestroyIcon(from_handle<HICON>(std::to_underlying(icon)));
    }

    void delete_bitmap(BitmapHandle bitmap) override {
        DeleteObject(from_handle<HBITMAP>(std::to_underlying(bitmap)));
    }
};

} // namespace

std::unique_ptr<IconResource> create_icon_resource() {
    return std::make_unique<Win32IconResource>();
}

} // namespace velmora::platform

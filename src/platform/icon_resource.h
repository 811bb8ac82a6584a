#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace velmora::platform {

// The icon group that the executable carries as its application icon.
inline constexpr std::uint16_t APPLICATION_ICON_ID = 32512;

// Opaque handles, valid only with the IconResource that gave them.
enum class ModuleHandle : std::uintptr_t {};
enum class IconHandle : std::uintptr_t {};
enum class BitmapHandle : std::uintptr_t {};

// The values are the system metric indices (SM_CXICON, SM_CYICON).
enum class SystemMetric { LargeIconWidth = 11, LargeIconHeight = 12 };

// The bitmaps behind an icon; each one obtained must be deleted by the caller.
struct IconInfo {
    std::optional<BitmapHandle> colour; // absent for a monochrome icon
    std::optional<BitmapHandle> mask;
};

struct ScanLineRead {
    int lines_copied = 0;
    std::uint32_t last_error = 0; // the system's error code when fewer lines were copied
};

// The executable's icon resources, in the shape of the system calls that reach them
// (GetSystemMetrics, GetModuleHandleW, LoadImageW, GetIconInfo, GetDIBits, DestroyIcon,
// DeleteObject). One thread at a time; handles live until released.
class IconResource {
public:
    virtual ~IconResource() = default;

    // Zero or less when the system reports no value.
    virtual int system_metric(SystemMetric metric) = 0;
    // The running executable's own module.
    virtual std::optional<ModuleHandle> own_module() = 0;
    // The icon `resource_id` of `module` made at width × height pixels, or nothing.
    virtual std::optional<IconHandle> load_icon(ModuleHandle module, std::uint16_t resource_id,
                                                int width, int height) = 0;
    virtual std::optional<IconInfo> icon_info(IconHandle icon) = 0;
    // Copies scan lines 0 to height − 1 of `bitmap` into `buffer` as rows from top to bottom of
    // 32-bit pixels in the order blue, green, red, alpha. `buffer` holds width × height × 4 bytes.
    virtual ScanLineRead read_scan_lines(BitmapHandle bitmap, int width, int height,
                                         std::span<std::uint8_t> buffer) = 0;
    virtual void destroy_icon(IconHandle icon) = 0;
    virtual void delete_bitmap(BitmapHandle bitmap) = 0;
};

// The back end's icon resources. Any thread.
std::unique_ptr<IconResource> create_icon_resource();

} // namespace velmora::platform

/*
 * Simulates the system calls that load the application's icon and read its pixels, answering from
 * a FakeIconSetup. load_icon and icon_info draw fresh handles from one counter and file them as
 * open icons or open bitmaps. destroy_icon and delete_bitmap take them out again and count any
 * release of a handle that is not open as that kind. read_scan_lines serves pixels only for the
 * bitmap handles from the latest icon_info, so a caller must fetch icon info first.
 */
#include "support/fake_icon_resource.h"

#include <algorithm>
#include <utility>

namespace velmora::test {
namespace {

// Only this module value is accepted by load_icon.
constexpr platform::ModuleHandle FAKE_MODULE{7};
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;

} // namespace

// Any metric other than LargeIconWidth answers the height.
int FakeIconResource::system_metric(platform::SystemMetric metric) {
    return metric == platform::SystemMetric::LargeIconWidth ? m_setup.large_icon_width
                                                            : m_setup.large_icon_height;
}

std::optional<platform::ModuleHandle> FakeIconResource::own_module() {
    if (!m_setup.has_module) {
        return std::nullopt;
    }
    return FAKE_MODULE;
}

std::optional<platform::IconHandle> FakeIconResource::load_icon(platform::ModuleHandle module,
                                                                std::uint16_t resource_id,
                                                                int width, int height) {
    // Recorded before any check, so loaded_size reports the request even when the load fails.
    m_loaded_size = {width, height};
    if (module != FAKE_MODULE || resource_id != platform::APPLICATION_ICON_ID ||
        !m_setup.icon_loadable) {
        return std::nullopt;
    }
    return platform::IconHandle{obtain(m_open_icons)};
}

std::optional<platform::IconInfo> FakeIconResource::icon_info(platform::IconHandle icon) {
    // An icon already destroyed, or never handed out, gets no info.
    if (!m_setup.has_icon_info || !m_open_icons.contains(std::to_underlying(icon))) {
        return std::nullopt;
    }
    platform::IconInfo info;
    if (m_setup.colour) {
        // Each call opens new bitmap handles and overwrites the remembered ones, so only the
        // latest pair can be read. For example, icon 100 gets bitmaps 101 and 102 and then 103 and
        // 104, after which reading 101 fails.
        m_colour_handle = obtain(m_open_bitmaps);
        info.colour = platform::BitmapHandle{m_colour_handle};
    }
    if (m_setup.mask) {
        m_mask_handle = obtain(m_open_bitmaps);
        info.mask = platform::BitmapHandle{m_mask_handle};
    }
    return info;
}

platform::ScanLineRead FakeIconResource::read_scan_lines(platform::BitmapHandle bitmap, int,
                                                         int height,
                                                         std::span<std::uint8_t> buffer) {
    ++m_reads;
    auto const handle = std::to_underlying(bitmap);
    FakeBitmap const* source = nullptr;
    // A bitmap deleted before the read is refused even when it matches the remembered handle.
    if (m_open_bitmaps.contains(handle) && handle == m_colour_handle) {
        source = &*m_setup.colour;
    } else if (m_open_bitmaps.contains(handle) && handle == m_mask_handle) {
        source = &*m_setup.mask;
    }
    if (!source) {
        return {0, ERROR_INVALID_HANDLE};
    }
    // Copies at most the buffer's size, so a short bitmap fills only the front of the buffer and a
    // long one is cut off. The line count reported comes from the setup, not from what fit.
    std::copy_n(source->bgra.begin(), std::min(source->bgra.size(), buffer.size()), buffer.begin());
    return {source->lines_copied.value_or(height), source->last_error};
}

void FakeIconResource::destroy_icon(platform::IconHandle icon) {
    release(m_open_icons, std::to_underlying(icon));
}

void FakeIconResource::delete_bitmap(platform::BitmapHandle bitmap) {
    release(m_open_bitmaps, std::to_underlying(bitmap));
}

std::uintptr_t FakeIconResource::obtain(std::set<std::uintptr_t>& open) {
    ++m_obtained;
    open.insert(m_next_handle);
    return m_next_handle++;
}

void FakeIconResource::release(std::set<std::uintptr_t>& open, std::uintptr_t handle) {
    if (open.erase(handle) == 0) {
        ++m_bad_releases;
    }
}

} // namespace velmora::test

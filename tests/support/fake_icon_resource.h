#pragma once

#include "platform/icon_resource.h"

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace velmora::test {

// A bitmap of the fake system: its pixels (top-down, blue, green, red, alpha) and how reading it
// behaves.
struct FakeBitmap {
    std::vector<std::uint8_t> bgra;  // copied into the front of a read's buffer
    std::optional<int> lines_copied; // every line asked for when absent
    std::uint32_t last_error = 0;
};

// What the fake system holds. The defaults describe a loadable icon without bitmaps.
struct FakeIconSetup {
    int large_icon_width = 32;
    int large_icon_height = 32;
    bool has_module = true;
    bool icon_loadable = true; // only icon 32512 loads in any case
    bool has_icon_info = true;
    std::optional<FakeBitmap> colour; // absent: a monochrome icon
    std::optional<FakeBitmap> mask;
};

// Serves one icon from its set-up and counts every handle it hands out and gets back.
class FakeIconResource final : public platform::IconResource {
public:
    explicit FakeIconResource(FakeIconSetup setup) : m_setup(std::move(setup)) {}

    int system_metric(platform::SystemMetric metric) override;
    std::optional<platform::ModuleHandle> own_module() override;
    std::optional<platform::IconHandle> load_icon(platform::ModuleHandle module,
                                                  std::uint16_t resource_id, int width,
                                                  int height) override;
    std::optional<platform::IconInfo> icon_info(platform::IconHandle icon) override;
    platform::ScanLineRead read_scan_lines(platform::BitmapHandle bitmap, int width, int height,
                                           std::span<std::uint8_t> buffer) override;
    void destroy_icon(platform::IconHandle icon) override;
    void delete_bitmap(platform::BitmapHandle bitmap) override;

    int handles_obtained() const { return m_obtained; }
    // Icons and bitmaps handed out and not released yet.
    std::size_t open_handles() const { return m_open_icons.size() + m_open_bitmaps.size(); }
    // Releases of a handle that was not open as that kind (never handed out, released before, or
    // an icon released as a bitmap).
    int bad_releases() const { return m_bad_releases; }
    // The size asked of the last load_icon call.
    std::optional<std::pair<int, int>> loaded_size() const { return m_loaded_size; }
    int reads() const { return m_reads; }

private:
    std::uintptr_t obtain(std::set<std::uintptr_t>& open);
    void release(std::set<std::uintptr_t>& open, std::uintptr_t handle);

    FakeIconSetup m_setup;
    std::set<std::uintptr_t> m_open_icons;
    std::set<std::uintptr_t> m_open_bitmaps;
    std::uintptr_t m_colour_handle = 0;
    std::uintptr_t m_mask_handle = 0;
    std::uintptr_t m_next_handle = 100;
    int m_obtained = 0;
    int m_bad_releases = 0;
    int m_reads = 0;
    std::optional<std::pair<int, int>> m_loaded_size;
};

} // namespace velmora::test

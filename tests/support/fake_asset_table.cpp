/*
 * Serves assets from an in-memory map of paths to bytes and records each path that get is asked
 * for.
 */
#include "support/fake_asset_table.h"

namespace velmora::testing {

FakeAssetTable::FakeAssetTable(
    std::initializer_list<std::pair<std::string const, std::string>> assets)
    : m_assets(assets) {
}

std::expected<std::vector<std::uint8_t>, config::AssetError>
FakeAssetTable::get(std::string_view path) const {
    {
        std::lock_guard const lock(m_mutex);
        // The path is recorded before the lookup, so misses appear in requested_paths as well.
        m_requested.emplace_back(path);
    }
    auto const found = m_assets.find(std::string(path));
    if (found == m_assets.end()) {
        return std::unexpected(config::AssetError::NotStored);
    }
    return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
}

void FakeAssetTable::entries(
    std::function<void(std::string_view, std::span<std::uint8_t const>)> const& yield) const {
    // Visits entries in path order, as the map sorts them, without recording anything.
    for (auto const& [path, bytes] : m_assets) {
        yield(path, {reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size()});
    }
}

std::vector<std::string> FakeAssetTable::requested_paths() const {
    // Returns a copy, in the order asked, repeats included.
    std::lock_guard const lock(m_mutex);
    return m_requested;
}

} // namespace velmora::testing

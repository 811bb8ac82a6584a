/*
 * Declares an in-memory asset table for tests whose lookups are recorded for later checks.
 */
#pragma once

#include "config/asset_table.h"

#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::testing {

// An asset table holding plain (uncompressed) bytes, recording every path that `get` is asked.
class FakeAssetTable final : public config::AssetTable {
public:
    // Empty: every get answers NotStored.
    FakeAssetTable() = default;
    // Path → bytes.
    FakeAssetTable(std::initializer_list<std::pair<std::string const, std::string>> assets);

    void prepare() override {}
    std::expected<std::vector<std::uint8_t>, config::AssetError>
    get(std::string_view path) const override;
    std::size_t entry_count() const override { return m_assets.size(); }
    void entries(std::function<void(std::string_view, std::span<std::uint8_t const>)> const& yield)
        const override;
    // No page has hashes, whatever the path.
    std::vector<std::string> page_hashes(std::string_view) const override { return {}; }

    std::vector<std::string> requested_paths() const;

private:
    std::map<std::string, std::string> m_assets;
    // These are mutable so that const get can record. The mutex guards only the request list,
    // because the map is not changed after construction.
    mutable std::mutex m_mutex;
    mutable std::vector<std::string> m_requested;
};

} // namespace velmora::testing

#pragma once

#include "config/asset_table.h"

namespace velmora::test {

// An asset table that holds nothing; for code that only passes the table along.
class EmptyAssetTable final : public config::AssetTable {
  public:
    void prepare() override {}
    std::optional<std::vector<std::uint8_t>> get(std::string_view) const override {
        return std::nullopt;
    }
    std::size_t entry_count() const override { return 0; }
    void entries(std::function<void(std::string_view, std::span<std::uint8_t const>)> const&)
        const override {}
    std::vector<std::string> page_hashes(std::string_view) const override { return {}; }
};

} // namespace velmora::test

/*
 * Serves the application's compiled-in assets, stored Brotli-compressed, through the AssetTable
 * interface. StaticAssetTable keeps only a reference to its AssetTableData and reads it on every
 * call, so no call changes any state. make_asset_table() without arguments binds the table to
 * GENERATED_ASSET_TABLE.
 */
#include "config/static_asset_table.h"

#include "config/brotli_stream.h"
#include "config/compiled_app.h"

namespace velmora::config {
namespace {

class StaticAssetTable final : public AssetTable {
public:
    explicit StaticAssetTable(AssetTableData const& data) : m_data(data) {}

    // There is nothing to load: the data is already in memory.
    void prepare() override {}

    // Nothing is cached: every call decompresses afresh into its own buffer.
    std::expected<std::vector<std::uint8_t>, AssetError> get(std::string_view path) const override {
        // A missing path and a failed decompression are reported as different errors.
        AssetEntry const* entry = m_data.assets.find(path);
        if (entry == nullptr) {
            return std::unexpected(AssetError::NotStored);
        }
        auto bytes = decompress_brotli(entry->stored);
        if (!bytes) {
            return std::unexpected(AssetError::Undecodable);
        }
        return std::move(*bytes);
    }

    std::size_t entry_count() const override { return m_data.assets.entries.size(); }

    // Yields the stored, still compressed bytes, not decoded ones.
    void entries(std::function<void(std::string_view, std::span<std::uint8_t const>)> const& yield)
        const override {
        for (AssetEntry const& entry : m_data.assets.entries) {
            yield(entry.path, entry.stored);
        }
    }

    std::vector<std::string> page_hashes(std::string_view path) const override {
        // Global hashes come first, then the page's own; a path without an entry gets only the
        // global ones.
        std::vector<std::string> hashes(m_data.global_hashes.begin(), m_data.global_hashes.end());
        if (PageHashEntry const* page = m_data.page_hashes.find(path)) {
            hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
        }
        return hashes;
    }

private:
    AssetTableData const& m_data;
};

} // namespace

std::unique_ptr<AssetTable> make_asset_table(AssetTableData const& data) {
    return std::make_unique<StaticAssetTable>(data);
}

std::unique_ptr<AssetTable> make_asset_table() {
    return make_asset_table(GENERATED_ASSET_TABLE);
}

} // namespace velmora::config

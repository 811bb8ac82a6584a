#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::config {

// Why an asset has no bytes to give: the table does not hold the path, or the stored bytes do not
// decompress.
enum class AssetError { NotStored, Undecodable };

// The embedded local pages, compressed and read-only. The application state holds it through
// this interface. Every operation may be called from any thread.
class AssetTable {
public:
    virtual ~AssetTable() = default;

    // Called once when the event loop is ready.
    virtual void prepare() = 0;
    // Decompressed bytes of the asset stored under exactly this path.
    [[nodiscard]] virtual std::expected<std::vector<std::uint8_t>, AssetError>
    get(std::string_view path) const = 0;
    // Number of entries, known before the first is yielded.
    [[nodiscard]] virtual std::size_t entry_count() const = 0;
    // Every entry as (path, stored compressed bytes), in table order.
    virtual void entries(std::function<void(std::string_view, std::span<std::uint8_t const>)> const&
                             yield) const = 0;
    // The global hashes, then those of this page.
    [[nodiscard]] virtual std::vector<std::string> page_hashes(std::string_view path) const = 0;
};

} // namespace velmora::config

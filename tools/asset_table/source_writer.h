#pragma once

#include "hash_builder.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velmora::asset_gen {

struct StoredAsset {
    std::string path;
    // One Brotli stream.
    std::vector<std::uint8_t> stored;
};

// C++ source defining the generated asset table: the asset map with the assets in slot order,
// an empty global hash list and an empty per-page hash map with the same hash parameter.
[[nodiscard]] std::string write_asset_source(PerfectHash const& hash,
                                             std::span<StoredAsset const> assets);

} // namespace velmora::asset_gen

#pragma once

#include "config/asset_table.h"
#include "config/asset_table_data.h"

#include <memory>

namespace velmora::config {

// An asset table over static data, which must outlive it.
[[nodiscard]] std::unique_ptr<AssetTable> make_asset_table(AssetTableData const& data);

} // namespace velmora::config

#pragma once

#include "platform/error.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::asset_gen {

// Reads the stream header (WBITS) and the first meta-block header of a Brotli stream and
// succeeds only when that meta-block is the final one and holds all `content_size` bytes.
[[nodiscard]] Result<void> check_single_final_meta_block(std::span<std::uint8_t const> stream,
                                                         std::size_t content_size);

} // namespace velmora::asset_gen

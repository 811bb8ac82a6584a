#pragma once

#include "config/perfect_hash.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace velmora::asset_gen {

struct PerfectHash {
    std::uint64_t parameter;
    std::vector<config::perfect_hash::Displacement> displacements;
    // For every slot, the index of the key placed there.
    std::vector<std::size_t> slot_keys;
};

// Finds a hash parameter and displacement pairs that give every key a slot of its own, the
// same way for every build. Nothing when the keys repeat or no parameter works.
[[nodiscard]] std::optional<PerfectHash> build_perfect_hash(std::span<std::string_view const> keys);

} // namespace velmora::asset_gen

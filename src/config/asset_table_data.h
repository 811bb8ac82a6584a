#pragma once

// The static layout of the asset table, as the asset generator writes it.

#include "config/perfect_hash.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::config {

struct AssetEntry {
    std::string_view path;
    // The asset as one Brotli stream.
    std::span<std::uint8_t const> stored;
};

struct PageHashEntry {
    std::string_view path;
    std::span<std::string_view const> hashes;
};

// A map fixed at build time; Entry has a `path` member.
template <typename Entry> struct PerfectHashMap {
    std::uint64_t parameter;
    std::span<perfect_hash::Displacement const> displacements;
    std::span<Entry const> entries;

    // The entry stored under exactly this path (same length, same bytes), or null.
    Entry const* find(std::string_view path) const {
        auto const index =
            perfect_hash::candidate_index(path, parameter, displacements, entries.size());
        if (!index || entries[*index].path != path) {
            return nullptr;
        }
        return &entries[*index];
    }
};

struct AssetTableData {
    PerfectHashMap<AssetEntry> assets;
    // Content-security-policy hashes that hold for every page.
    std::span<std::string_view const> global_hashes;
    PerfectHashMap<PageHashEntry> page_hashes;
};

// Written by the asset generator at build time.
extern AssetTableData const GENERATED_ASSET_TABLE;

} // namespace velmora::config

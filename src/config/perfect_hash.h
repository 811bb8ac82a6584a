#pragma once

// The perfect-hash scheme of the compiled-in asset maps. The build-time generator that fills the
// maps and the lookup at run time both use this header, so they cannot disagree.
//
// A key is hashed with the map's parameter into three numbers: a bucket, f1 and f2. The bucket
// picks a displacement pair (d1, d2), and the key's one candidate slot is
// (f1 + d1 * f2 + d2) mod the number of entries, in wrapping 32-bit arithmetic.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmora::config::perfect_hash {

struct Displacement {
    std::uint32_t d1;
    std::uint32_t d2;
};

struct KeyHashes {
    std::uint32_t bucket;
    std::uint32_t f1;
    std::uint32_t f2;
};

// The finaliser of SplitMix64: FNV-1a alone leaves the high bits poorly mixed.
constexpr std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Seeded 64-bit FNV-1a over the key's bytes, then mixed.
constexpr KeyHashes hash_key(std::string_view key, std::uint64_t parameter) {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ parameter;
    for (char const c : key) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    std::uint64_t const first = mix(h);
    std::uint64_t const second = mix(first);
    return {static_cast<std::uint32_t>(first >> 32), static_cast<std::uint32_t>(first),
            static_cast<std::uint32_t>(second)};
}

constexpr std::size_t slot_of(KeyHashes const& hashes, Displacement const& displacement,
                              std::size_t entry_count) {
    std::uint32_t const mixed = hashes.f1 + displacement.d1 * hashes.f2 + displacement.d2;
    return mixed % entry_count;
}

// Index of the one entry that may hold the key; nothing for a map without pairs or entries.
constexpr std::optional<std::size_t> candidate_index(std::string_view key, std::uint64_t parameter,
                                                     std::span<Displacement const> displacements,
                                                     std::size_t entry_count) {
    if (displacements.empty() || entry_count == 0) {
        return std::nullopt;
    }
    KeyHashes const hashes = hash_key(key, parameter);
    return slot_of(hashes, displacements[hashes.bucket % displacements.size()], entry_count);
}

} // namespace velmora::config::perfect_hash

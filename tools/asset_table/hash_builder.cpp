/*
 * Builds a minimal perfect hash for a set of key strings by hash and displace. The hashes of each
 * key come from config::perfect_hash and pick its bucket. Buckets are placed largest first, and
 * each bucket takes the first displacement pair, scanning d1 then d2, under which all its keys
 * land in free, distinct slots. Placement holds that state for one parameter. build_perfect_hash
 * retries with mixed parameters until a placement succeeds and finds_every_key confirms the lookup
 * reproduces it. There are as many slots as keys, so a success fills each slot once.
 */
#include "hash_builder.h"

#include <algorithm>
#include <numeric>

namespace velmora::asset_gen {
namespace {

namespace ph = config::perfect_hash;

// Keys per displacement pair, as in the usual hash-and-displace construction.
constexpr std::size_t KEYS_PER_BUCKET = 5;
// The starting parameter; each failed attempt replaces it with ph::mix of itself, so every build
// tries the same sequence of parameters.
constexpr std::uint64_t FIRST_PARAMETER = 0x7665'6c6d'6f72'6121ULL;
constexpr int MAX_ATTEMPTS = 1000;

class Placement {
public:
    Placement(std::span<std::string_view const> keys, std::uint64_t parameter)
        : m_keys(keys), m_parameter(parameter),
          m_buckets((keys.size() + KEYS_PER_BUCKET - 1) / KEYS_PER_BUCKET),
          m_displacements(m_buckets.size(), ph::Displacement{0, 0}), m_slots(keys.size()) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            m_hashes.push_back(ph::hash_key(keys[i], parameter));
            // Buckets hold indexes into m_keys and m_hashes, not the keys themselves.
            m_buckets[m_hashes.back().bucket % m_buckets.size()].push_back(i);
        }
    }

    // Fullest buckets first, while the most slots are still free.
    std::optional<PerfectHash> place_all() {
        std::vector<std::size_t> order(m_buckets.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        // Ties in bucket order, so every build places the keys the same way.
        std::ranges::sort(order, [this](std::size_t a, std::size_t b) {
            std::size_t const size_a = m_buckets[a].size();
            std::size_t const size_b = m_buckets[b].size();
            return size_a > size_b || (size_a == size_b && a < b);
        });
        for (std::size_t const bucket : order) {
            if (!place(bucket)) {
                return std::nullopt;
            }
        }
        // Every slot is filled by now, because the buckets partition the keys and each placed
        // bucket filled one slot per key.
        std::vector<std::size_t> slot_keys;
        for (auto const& slot : m_slots) {
            slot_keys.push_back(*slot);
        }
        return PerfectHash{m_parameter, m_displacements, slot_keys};
    }

private:
    bool place(std::size_t bucket) {
        auto const n = static_cast<std::uint32_t>(m_keys.size());
        // Up to n * n pairs are tried per bucket, with both values in [0, n).
        for (std::uint32_t d1 = 0; d1 < n; ++d1) {
            for (std::uint32_t d2 = 0; d2 < n; ++d2) {
                if (try_displacement(bucket, {d1, d2})) {
                    return true;
                }
            }
        }
        return false;
    }

    bool try_displacement(std::size_t bucket, ph::Displacement displacement) {
        std::vector<std::size_t> taken;
        for (std::size_t const key : m_buckets[bucket]) {
            std::size_t const slot = ph::slot_of(m_hashes[key], displacement, m_keys.size());
            // The pair is rejected if a slot is taken by an earlier bucket or by another key of
            // this bucket; nothing is written before all keys fit, so a rejected pair leaves
            // m_slots unchanged.
            if (m_slots[slot] || std::ranges::find(taken, slot) != taken.end()) {
                return false;
            }
            taken.push_back(slot);
        }
        for (std::size_t i = 0; i < taken.size(); ++i) {
            // taken[i] belongs to m_buckets[bucket][i], since both were filled in the same order.
            m_slots[taken[i]] = m_buckets[bucket][i];
        }
        m_displacements[bucket] = displacement;
        return true;
    }

    std::span<std::string_view const> m_keys;
    std::uint64_t m_parameter;
    std::vector<ph::KeyHashes> m_hashes;
    std::vector<std::vector<std::size_t>> m_buckets;
    std::vector<ph::Displacement> m_displacements;
    std::vector<std::optional<std::size_t>> m_slots;
};

// The lookup of the running program must find every key where it was placed.
bool finds_every_key(std::span<std::string_view const> keys, PerfectHash const& hash) {
    // Each slot's key must hash back to that slot under the chosen parameter and displacements,
    // otherwise the parameter is rejected.
    for (std::size_t slot = 0; slot < hash.slot_keys.size(); ++slot) {
        auto const found = ph::candidate_index(keys[hash.slot_keys[slot]], hash.parameter,
                                               hash.displacements, keys.size());
        if (found != slot) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<PerfectHash> build_perfect_hash(std::span<std::string_view const> keys) {
    std::uint64_t parameter = FIRST_PARAMETER;
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
        // A new Placement is built per attempt because the bucket and hashes of each key depend on
        // the parameter.
        if (auto hash = Placement(keys, parameter).place_all();
            hash && finds_every_key(keys, *hash)) {
            return hash;
        }
        parameter = ph::mix(parameter);
    }
    // Repeated keys get equal hashes and the same slot under every displacement, so they always
    // end here.
    return std::nullopt;
}

} // namespace velmora::asset_gen

/*
 * Measures menu trees and searches them. MenuExtent::of recurses over item lists, keeping the
 * largest depth and a saturating sum of entries. It caches each submenu node's reach in m_known,
 * keyed by the node's address, so a submenu that appears in many places is measured once. holds is
 * a depth-first search that skips any node already in the caller's seen set.
 */
#include "plugins/core/menu_extent.h"

#include <algorithm>
#include <cstdint>

namespace velmora::plugins {
namespace {

// The sum clamps at SIZE_MAX instead of wrapping: SIZE_MAX - 1 plus 5 gives SIZE_MAX, so a
// comparison against a limit still holds.
std::size_t saturating_add(std::size_t a, std::size_t b) {
    return a > SIZE_MAX - b ? SIZE_MAX : a + b;
}

} // namespace

std::size_t MenuExtent::depth(std::vector<std::shared_ptr<MenuNode>> const& items) {
    return of(items).depth;
}

std::size_t MenuExtent::entries(std::vector<std::shared_ptr<MenuNode>> const& items) {
    return of(items).entries;
}

MenuExtent::Reach MenuExtent::of(std::vector<std::shared_ptr<MenuNode>> const& items) {
    Reach total{0, 0};
    for (auto const& item : items) {
        auto const reach = of(*item);
        total.depth = std::max(total.depth, reach.depth);
        total.entries = saturating_add(total.entries, reach.entries);
    }
    return total;
}

MenuExtent::Reach MenuExtent::of(MenuNode const& node) {
    if (node.kind != MenuNodeKind::Submenu) {
        // Every node that is not a submenu counts as one entry at depth 0.
        return {0, 1};
    }
    if (auto const known = m_known.find(&node); known != m_known.end()) {
        return known->second;
    }
    auto const below = of(node.children);
    // A submenu adds one level and counts itself as one entry. For example, a submenu holding two
    // plain items has depth 1 and 3 entries.
    Reach const reach{below.depth + 1, saturating_add(below.entries, 1)};
    m_known.emplace(&node, reach);
    return reach;
}

bool holds(std::vector<std::shared_ptr<MenuNode>> const& items, runtime::Resource const* target,
           std::unordered_set<MenuNode const*>& seen) {
    for (auto const& item : items) {
        if (item.get() == target) {
            return true;
        }
        // The target is compared before the seen check, so it is still found when it is a node
        // seen before. Only a node's first visit recurses into its children.
        if (seen.insert(item.get()).second && holds(item->children, target, seen)) {
            return true;
        }
    }
    return false;
}

} // namespace velmora::plugins

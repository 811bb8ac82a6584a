#pragma once

#include "plugins/core/menu_resources.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velmora::plugins {

// How far menu items reach: the levels of submenus below them and the entries they show with
// everything in their submenus. A submenu may stand in many places; each distinct node is counted
// once and remembered, so asking costs time linear in the nodes, not in the paths through them.
// Loop thread; meant for one check, while the nodes do not change.
class MenuExtent {
public:
    // The longest chain of submenus among these items: 0 when none is a submenu.
    std::size_t depth(std::vector<std::shared_ptr<MenuNode>> const& items);
    // The entries these items show, their submenus' entries included; SIZE_MAX when more.
    std::size_t entries(std::vector<std::shared_ptr<MenuNode>> const& items);

private:
    struct Reach {
        std::size_t depth;
        std::size_t entries;
    };
    Reach of(MenuNode const& node);
    Reach of(std::vector<std::shared_ptr<MenuNode>> const& items);

    std::unordered_map<MenuNode const*, Reach> m_known;
};

// True when the target is one of these items or below one of them. Nodes in `seen` are known not
// to hold it; each node looked at is added, so that a shared submenu is walked once.
bool holds(std::vector<std::shared_ptr<MenuNode>> const& items, runtime::Resource const* target,
           std::unordered_set<MenuNode const*>& seen);

} // namespace velmora::plugins

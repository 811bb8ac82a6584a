#pragma once

#include "platform/menu.h"
#include "runtime/plugin.h"
#include "runtime/resource_table.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::plugins {

enum class MenuNodeKind { Item, Check, Icon, Separator, Submenu };

// A menu item or submenu that a page made. It may stand in several menus; every menu shows the
// same state. Loop thread only.
class MenuNode final : public runtime::Resource {
public:
    static constexpr char KIND[] = "a menu item";

    MenuNodeKind kind = MenuNodeKind::Item;
    runtime::ResourceId rid = 0;
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<platform::Accelerator> accelerator;
    std::optional<platform::RgbaImage> icon;
    // The order of the icon change shown last.
    std::uint64_t icon_order = 0;
    // Where the page hears that the item, or for a submenu an item in it, was chosen: the chosen
    // item's id is sent on it.
    std::shared_ptr<runtime::Channel> handler;
    // A submenu's items.
    std::vector<std::shared_ptr<MenuNode>> children;
};

// A top-level menu that a page made: shown by a tray icon or popped up over a window.
// Loop thread only.
class MenuResource final : public runtime::Resource {
public:
    static constexpr char KIND[] = "a menu";

    runtime::ResourceId rid = 0;
    std::string id;
    std::vector<std::shared_ptr<MenuNode>> items;
    // Hears the id of every item chosen in this menu.
    std::shared_ptr<runtime::Channel> handler;
    std::unique_ptr<platform::Menu> native;
};

// The entries a menu shows for these items; an entry's id is its item's resource number.
std::vector<platform::MenuEntry> menu_entries(std::vector<std::shared_ptr<MenuNode>> const& items);

} // namespace velmora::plugins

/*
 * Turns a page's menu items into the platform's menu entries, descending into each submenu's
 * children so the native menu receives the whole tree in one call. The recursion goes as deep as
 * the submenus nest.
 */
#include "plugins/core/menu_resources.h"

namespace velmora::plugins {
namespace {

platform::MenuEntryKind entry_kind(MenuNodeKind kind) {
    switch (kind) {
    case MenuNodeKind::Check:
        return platform::MenuEntryKind::Check;
    case MenuNodeKind::Separator:
        return platform::MenuEntryKind::Separator;
    case MenuNodeKind::Submenu:
        return platform::MenuEntryKind::Submenu;
    case MenuNodeKind::Item:
    // Icon items have no entry kind of their own on the platform side. They become plain items and
    // carry their image in the entry's icon field.
    case MenuNodeKind::Icon:
        break;
    }
    return platform::MenuEntryKind::Item;
}

} // namespace

std::vector<platform::MenuEntry> menu_entries(std::vector<std::shared_ptr<MenuNode>> const& items) {
    std::vector<platform::MenuEntry> entries;
    entries.reserve(items.size());
    for (auto const& item : items) {
        // The entry's id is the node's resource number as decimal text, not the page-given id.
        entries.push_back(platform::MenuEntry{
            .kind = entry_kind(item->kind),
            .id = std::to_string(item->rid),
            .text = item->text,
            .enabled = item->enabled,
            .checked = item->checked,
            .accelerator = item->accelerator,
            .icon = item->icon,
            .children = menu_entries(item->children),
        });
    }
    return entries;
}

} // namespace velmora::plugins

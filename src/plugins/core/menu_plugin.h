#pragma once

#include "plugins/core/command_answers.h"
#include "plugins/core/icon_argument.h"
#include "plugins/core/menu_resources.h"
#include "runtime/plugin.h"
#include "runtime/resource_table.h"

#include <atomic>
#include <memory>
#include <vector>

namespace velmora::plugins {

// Submenus nest at most this deep, so that no menu a page builds exhausts the stack.
inline constexpr std::size_t MAX_MENU_DEPTH = 16;
// A menu shows at most this many entries, its submenus' entries included: a submenu that stands
// in many places is shown in each, and no menu a person can read needs more.
inline constexpr std::size_t MAX_MENU_ENTRIES = 1000;

// "plugin:menu|…": menus, submenus and items as resources, shown by tray icons and popped up over
// windows. A chosen item's id goes to the page on the item's handler channel.
class MenuPlugin final : public runtime::Plugin {
public:
    explicit MenuPlugin(std::shared_ptr<runtime::ResourceTable> resources)
        : m_resources(std::move(resources)) {}

    std::string_view name() const override { return "menu"; }
    Result<void> initialize(runtime::AppContext& context) override;
    bool handle(runtime::Invocation& call) override;

private:
    using Items = std::vector<std::shared_ptr<MenuNode>>;
    // The items of a menu or submenu, with what keeps them alive.
    struct Container {
        std::shared_ptr<runtime::Resource> owner;
        Items* items;
    };

    CommandResult run(runtime::Invocation const& call, IconArgument& icon);
    CommandResult create(runtime::Invocation const& call, IconArgument& icon);
    // The owner is the label of the web view whose page asks.
    CommandResult create_menu(nlohmann::json::object_t const& options,
                              std::shared_ptr<runtime::Channel> handler, std::string const& owner);
    CommandResult create_item(std::string const& kind, nlohmann::json::object_t const& options,
                              std::shared_ptr<runtime::Channel> handler, std::string const& owner,
                              IconArgument& icon);
    CommandResult change_items(runtime::Invocation const& call);
    CommandResult remove(runtime::Invocation const& call);
    CommandResult list(runtime::Invocation const& call);
    CommandResult pop_up(runtime::Invocation const& call);
    CommandResult change_item(runtime::Invocation const& call, IconArgument& icon);

    [[nodiscard]] Result<Container> container(runtime::ResourceId id) const;
    [[nodiscard]] Result<Items> nodes(std::vector<runtime::ResourceId> const& ids) const;
    [[nodiscard]] Result<void> insert(Container const& into, std::size_t position,
                                      Items const& added);
    // Refuses items just inserted that make a live menu show more than MAX_MENU_ENTRIES entries,
    // and takes them out again.
    [[nodiscard]] Result<void> keep_bounded(Container const& into, std::size_t position,
                                            std::size_t count);
    // The native menu that shows this menu, or this submenu's items.
    [[nodiscard]] Result<platform::Menu*> pop_up_menu(runtime::ResourceId id);
    void on_chosen(std::weak_ptr<MenuResource> const& menu, std::string const& entry_id);
    void on_submenu_chosen(std::string const& entry_id);
    // The chosen item's id goes to its handler, those of the submenus around it, then `outer`.
    void report_choice(Items const& items, std::shared_ptr<runtime::Channel> const& outer,
                       std::string const& entry_id);
    // Every live menu shows its items' current state again.
    [[nodiscard]] Result<void> show_changes();

    std::shared_ptr<runtime::ResourceTable> m_resources;
    runtime::AppContext* m_context = nullptr;
    std::vector<std::weak_ptr<MenuResource>> m_menus;
    std::vector<std::weak_ptr<MenuNode>> m_submenus;
    // Counts the icon changes handed in, so that each knows its place when the loop shows it.
    std::atomic<std::uint64_t> m_icon_changes = 0;
    // Pops submenus up; made on the first such pop-up.
    std::unique_ptr<platform::Menu> m_submenu_pop_up;
    std::weak_ptr<MenuNode> m_popped_submenu;
};

} // namespace velmora::plugins

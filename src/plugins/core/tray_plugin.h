#pragma once

#include "plugins/core/command_answers.h"
#include "plugins/core/icon_argument.h"
#include "plugins/core/menu_resources.h"
#include "runtime/plugin.h"
#include "runtime/resource_table.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>

namespace velmora::plugins {

// A tray icon that a page made, beside the shell's own. Loop thread only.
class TrayResource final : public runtime::Resource {
public:
    static constexpr char KIND[] = "a tray icon";

    runtime::ResourceId rid = 0;
    std::string id;
    std::unique_ptr<platform::TrayIcon> native;
    // Kept alive while the icon shows it.
    std::shared_ptr<MenuResource> menu;
    bool menu_on_left_click = true;
    std::optional<std::string> title;
    // The order of the icon change shown last.
    std::uint64_t icon_order = 0;
    // Where the page hears of clicks and pointer movement over the icon.
    std::shared_ptr<runtime::Channel> handler;
};

// "plugin:tray|…": tray icons made by pages, with their own ids, images, tooltips, menus and
// reports to the page.
class TrayPlugin final : public runtime::Plugin {
public:
    explicit TrayPlugin(std::shared_ptr<runtime::ResourceTable> resources)
        : m_resources(std::move(resources)) {}

    std::string_view name() const override { return "tray"; }
    Result<void> initialize(runtime::AppContext& context) override;
    bool handle(runtime::Invocation& call) override;

private:
    CommandResult run(runtime::Invocation const& call, IconArgument& icon);
    CommandResult create(runtime::Invocation const& call, IconArgument& icon);
    CommandResult change(runtime::Invocation const& call, TrayResource& tray, IconArgument& icon);
    [[nodiscard]] Result<void> apply_options(nlohmann::json::object_t const& options,
                                             TrayResource& tray, IconArgument& icon);
    [[nodiscard]] Result<void> set_icon(nlohmann::json const* value, TrayResource& tray,
                                        IconArgument& icon);
    [[nodiscard]] Result<void> set_menu(nlohmann::json const* menu, TrayResource& tray);
    // The live icon with this page id, if any.
    std::shared_ptr<TrayResource> by_id(std::string const& id);
    // An id for an icon the page named none for: its resource number, unless that is taken.
    std::string free_id(runtime::ResourceId rid);

    std::shared_ptr<runtime::ResourceTable> m_resources;
    runtime::AppContext* m_context = nullptr;
    std::map<std::string, std::weak_ptr<TrayResource>> m_by_id;
    // Counts the icon changes handed in, so that each knows its place when the loop shows it.
    std::atomic<std::uint64_t> m_icon_changes = 0;
};

} // namespace velmora::plugins

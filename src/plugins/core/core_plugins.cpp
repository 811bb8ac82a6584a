#include "plugins/core/core_plugins.h"

#include "bridge/startup_scripts.h"
#include "platform/process.h"
#include "plugins/core/channel_plugin.h"
#include "plugins/core/event_plugin.h"
#include "plugins/core/image_plugin.h"
#include "plugins/core/menu_plugin.h"
#include "plugins/core/resources_plugin.h"
#include "plugins/core/tray_plugin.h"

#include <string>

namespace velmora::plugins {
namespace {

// A core plugin that serves no command of its own, optionally with a page script.
class ScriptOnlyPlugin final : public runtime::Plugin {
public:
    ScriptOnlyPlugin(std::string_view name, std::optional<runtime::PageScript> script)
        : m_name(name), m_script(std::move(script)) {}
    std::string_view name() const override { return m_name; }
    std::optional<runtime::PageScript> page_script() const override { return m_script; }
    bool handle(runtime::Invocation&) override { return false; }

private:
    std::string_view m_name;
    std::optional<runtime::PageScript> m_script;
};

std::unique_ptr<runtime::Plugin>
script_only(std::string_view name, std::optional<runtime::PageScript> script = std::nullopt) {
    return std::make_unique<ScriptOnlyPlugin>(name, std::move(script));
}

} // namespace

std::vector<std::unique_ptr<runtime::Plugin>>
make_core_plugins(bridge::EventBus& events, bridge::ChannelDataStore& channels) {
    std::string const separator(1, platform::path_separator());
    std::string const delimiter(1, platform::path_list_delimiter());
    std::vector<std::unique_ptr<runtime::Plugin>> plugins;
    plugins.push_back(script_only("path", bridge::path_plugin_script(separator, delimiter)));
    plugins.push_back(std::make_unique<EventPlugin>(events));
    plugins.push_back(script_only("window", bridge::window_plugin_script()));
    for (auto name : {"webview", "app"}) {
        plugins.push_back(script_only(name));
    }
    // One table for the application: images, menus and tray icons name each other by number.
    auto resources = std::make_shared<runtime::ResourceTable>();
    plugins.push_back(std::make_unique<ResourcesPlugin>(resources));
    plugins.push_back(std::make_unique<ImagePlugin>(resources));
    plugins.push_back(std::make_unique<MenuPlugin>(resources));
    plugins.push_back(std::make_unique<TrayPlugin>(resources));
    plugins.push_back(std::make_unique<ChannelPlugin>(channels));
    return plugins;
}

} // namespace velmora::plugins

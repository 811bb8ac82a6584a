#include "plugins/core/core_plugins.h"

#include "plugins/core/app_plugin.h"
#include "plugins/core/channel_plugin.h"
#include "plugins/core/event_plugin.h"
#include "plugins/core/path_plugin.h"
#include "plugins/core/webview_plugin.h"
#include "plugins/core/window_plugin.h"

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
    std::vector<std::unique_ptr<runtime::Plugin>> plugins;
    plugins.push_back(std::make_unique<PathPlugin>());
    plugins.push_back(std::make_unique<EventPlugin>(events));
    plugins.push_back(std::make_unique<WindowPlugin>());
    plugins.push_back(std::make_unique<WebviewPlugin>());
    plugins.push_back(std::make_unique<AppPlugin>());
    for (auto name : {"resources", "image", "menu", "tray"}) {
        plugins.push_back(script_only(name));
    }
    plugins.push_back(std::make_unique<ChannelPlugin>(channels));
    return plugins;
}

} // namespace velmora::plugins

/*
 * Makes one name-only plugin for each entry of a fixed name list. Every one of them refuses each
 * call, so each adds only its name to the plugin list.
 */
#include "runtime/core_plugins.h"

#include "bridge/names.h"

#include <array>
#include <string_view>

namespace velmora::runtime {
namespace {

class CorePlugin final : public Plugin {
  public:
    explicit CorePlugin(std::string_view name) : m_name(name) {}
    std::string_view name() const override { return m_name; }
    // Returning false leaves the call untouched for the plugins that follow.
    bool handle(Invocation&) override { return false; }

  private:
    std::string_view m_name;
};

constexpr std::array<std::string_view, 10> CORE_PLUGIN_NAMES = {
    "path",      "event", "window", "webview", "app",
    "resources", "image", "menu",   "tray",    bridge::names::CHANNEL_PLUGIN,
};

} // namespace

std::vector<std::unique_ptr<Plugin>> make_core_plugins() {
    std::vector<std::unique_ptr<Plugin>> plugins;
    // Plugins come out in the array's order, which is the order core_plugins.h documents.
    for (auto name : CORE_PLUGIN_NAMES) {
        plugins.push_back(std::make_unique<CorePlugin>(name));
    }
    return plugins;
}

} // namespace velmora::runtime

#pragma once

#include "plugins/core/menu_plugin.h"
#include "plugins/core/tray_plugin.h"
#include "support/fake_app_context.h"
#include "support/split_app_context.h"

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::testing {

// The menu and tray plugins over one resource table, their workers and loop under the test's
// hand.
struct MenuTrayPlugins {
    MenuTrayPlugins();

    // Hands the call to the plugin and runs nothing.
    std::shared_ptr<FakeResponder> send(runtime::Plugin& plugin, std::string command,
                                        nlohmann::json arguments);
    // Hands the call over and runs workers and loop until it is answered: the answer's text.
    std::string ask(runtime::Plugin& plugin, std::string command, nlohmann::json arguments);
    // The resource number that the answer of a creating call names, or 0 after an error.
    std::uint32_t make(runtime::Plugin& plugin, std::string command, nlohmann::json arguments);

    SplitAppContext context;
    std::shared_ptr<runtime::ResourceTable> resources = std::make_shared<runtime::ResourceTable>();
    plugins::MenuPlugin menu{resources};
    plugins::TrayPlugin tray{resources};
};

} // namespace velmora::testing

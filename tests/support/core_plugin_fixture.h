#pragma once

#include "bridge/bridge_host.h"
#include "support/app_fixture.h"
#include "support/fake_app_context.h"

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace velmora::testing {

// The application with the runtime's own plugins over the fake desktop, its windows created, and
// a page in window "main" calling them.
class CorePluginFixture {
public:
    // The compiled application's description, with window "main" on the fake desktop.
    CorePluginFixture();

    // The answer the page gets for "plugin:<plugin>|<command>" with these arguments: its JSON
    // text, "error: " and the error's JSON, or "no answer".
    std::string ask(std::string_view plugin, std::string command,
                    nlohmann::json arguments = nlohmann::json::object(),
                    std::string webview_label = "main");
    // The same call, handed to the plugin; false when the plugin does not take it.
    bool offer(std::string_view plugin, std::string command, nlohmann::json arguments,
               std::shared_ptr<FakeResponder> responder, std::string webview_label = "main");

    FakeDesktop& desktop() { return m_app.desktop; }
    runtime::App& app() { return *m_app.app; }
    FakeWindow& main_window() { return m_app.main_window(); }

private:
    std::shared_ptr<bridge::BridgeHost> m_bridge = std::make_shared<bridge::BridgeHost>();
    AppFixture m_app;
};

} // namespace velmora::testing

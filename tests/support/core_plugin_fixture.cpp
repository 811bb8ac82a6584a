/*
 * Builds the application with the runtime's core plugins and a bridge host. It then hands plugin
 * calls straight to a named plugin, as if the page in a web view had made them, and drains the
 * fake loop after each call so that posted answers arrive.
 */
#include "support/core_plugin_fixture.h"

#include "config/app_description.h"
#include "plugins/core/core_plugins.h"

#include <stdexcept>

namespace velmora::testing {

CorePluginFixture::CorePluginFixture() {
    auto builder = test_builder();
    builder.core_plugins(plugins::make_core_plugins(m_bridge->events(), m_bridge->channels()))
        .extensions(m_bridge);
    auto compiled = fake_compiled_app(m_app.desktop);
    // The fake description is replaced by the application's real one, while the fake assets and
    // icon are kept.
    compiled.description = config::make_app_description();
    m_app.build(std::move(builder), std::move(compiled));
    m_app.app->ready();
    m_app.desktop.loop->run_queued();
}

bool CorePluginFixture::offer(std::string_view plugin, std::string command,
                              nlohmann::json arguments, std::shared_ptr<FakeResponder> responder,
                              std::string webview_label) {
    for (auto* candidate : m_app.app->plugins()) {
        if (candidate->name() == plugin) {
            auto call = make_call(std::move(command), std::move(arguments), std::move(responder),
                                  std::move(webview_label));
            bool const taken = candidate->handle(call);
            // The loop is drained before returning, so an answer posted to the loop is already
            // recorded.
            m_app.desktop.loop->run_queued();
            return taken;
        }
    }
    // A misspelt plugin name fails the test loudly instead of reading as a declined call.
    throw std::logic_error("no plugin named " + std::string(plugin));
}

std::string CorePluginFixture::ask(std::string_view plugin, std::string command,
                                   nlohmann::json arguments, std::string webview_label) {
    auto responder = std::make_shared<FakeResponder>();
    if (!offer(plugin, std::move(command), std::move(arguments), responder,
               std::move(webview_label))) {
        return "not handled";
    }
    return responder->answer_text();
}

} // namespace velmora::testing

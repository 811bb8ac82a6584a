/*
 * Checks the app that build_compiled_app assembles from a description and an asset table: its
 * window, package data, permissions and optional list of script API texts. The first three tests
 * inspect the returned value directly. main_page_scripts runs the app through a fixture with the
 * core plugins and a bridge host, so the texts can be traced to the start-up scripts a page
 * receives. The last test checks how the core script text is put together from its embedded
 * modules.
 */
#include "config/compiled_app.h"
#include "config/script_api_texts.h"

#include "bridge/bridge_host.h"
#include "embedded/api_global.js.h"
#include "embedded/api_names.js.h"
#include "embedded/autostart_api.js.h"
#include "embedded/notification_api.js.h"
#include "plugins/core/core_plugins.h"
#include "support/app_fixture.h"
#include "support/fake_asset_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora::config {
namespace {

TEST(CompiledApp, HoldsEveryMember) {
    auto assets = std::make_unique<testing::FakeAssetTable>();
    // The raw pointer is taken before ownership moves, so the test can later prove the app holds
    // this very table and not another one.
    auto const* const given_assets = assets.get();
    auto const app = build_compiled_app(std::move(assets));

    ASSERT_EQ(app.description.windows.size(), 1u);
    EXPECT_EQ(app.description.windows.front().label, "main");
    EXPECT_TRUE(app.description.plugin_configuration.empty());
    EXPECT_EQ(app.package.name, app.description.product_name);
    EXPECT_EQ(app.package.version, (SemanticVersion{0, 1, 0, {}, {}}));
    EXPECT_EQ(app.package.package_name, "pellamo-seat");
    ASSERT_NE(app.permissions, nullptr);
    // These counts pin the size of the permission data, so adding or removing a permission changes
    // them and they must be updated with it.
    EXPECT_EQ(app.permissions->allowed_table().size(), 115u);
    EXPECT_EQ(app.permissions->catalogue().size(), 12u);
    // A local-origin page in window and webview "main" must be granted window show.
    EXPECT_TRUE(
        app.permissions->resolve_command_access("plugin:window|show", "main", "main", LocalOrigin{})
            .grants);
    EXPECT_EQ(app.assets.get(), given_assets);
}

TEST(CompiledApp, CarriesTheThreeScriptApiTextsInOrder) {
    auto const app = build_compiled_app(std::make_unique<testing::FakeAssetTable>());
    ASSERT_TRUE(app.script_api_texts.has_value());
    auto const& texts = *app.script_api_texts;
    ASSERT_EQ(texts.size(), 3u);
    // Compared by address: the texts live as long as the process, and the app holds no copies.
    EXPECT_EQ(texts[0].data(), core_script_api_text().data());
    EXPECT_EQ(texts[1].data(), embedded::autostart_api_js.data());
    EXPECT_EQ(texts[2].data(), embedded::notification_api_js.data());
    EXPECT_EQ(texts[0].size(), core_script_api_text().size());
    EXPECT_EQ(texts[1].size(), embedded::autostart_api_js.size());
    EXPECT_EQ(texts[2].size(), embedded::notification_api_js.size());
}

TEST(CompiledApp, WithTheScriptApiSwitchOffCarriesNoTexts) {
    auto description = make_app_description();
    description.global_script_api = false;
    auto const app =
        build_compiled_app(std::move(description), std::make_unique<testing::FakeAssetTable>());
    EXPECT_FALSE(app.script_api_texts.has_value());
    // Turning the switch off removes the texts but leaves the allowed table at the same 115
    // entries, so the switch changes what pages are handed, not what they may call.
    EXPECT_EQ(app.permissions->allowed_table().size(), 115u);
}

// The start-up scripts that window "main" receives from the shell's bridge.
std::vector<std::string> main_page_scripts(AppDescription description) {
    testing::AppFixture fixture;
    auto bridge = std::make_shared<bridge::BridgeHost>();
    auto builder = testing::test_builder();
    // The core plugins are built from the bridge's own events and channels, so the plugins and the
    // bridge share them.
    builder.core_plugins(plugins::make_core_plugins(bridge->events(), bridge->channels()));
    builder.extensions(bridge);
    fixture.build(std::move(builder),
                  build_compiled_app(std::move(description), make_asset_table()));
    fixture.app->ready();
    // Draining the queued work after ready() lets the web view at index 0 exist, with its start-up
    // scripts set, before they are read.
    fixture.desktop.loop->run_queued();
    std::vector<std::string> texts;
    for (auto const& script : fixture.desktop.web_views.at(0)->options.startup_scripts) {
        texts.push_back(script.text);
    }
    return texts;
}

TEST(CompiledApp, PagesReceiveTheScriptApiTextsOnlyWhileTheSwitchIsOn) {
    for (bool const on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        auto description = make_app_description();
        description.global_script_api = on;
        auto const scripts = main_page_scripts(std::move(description));
        ASSERT_FALSE(scripts.empty());
        for (auto const text :
             {core_script_api_text(), embedded::autostart_api_js, embedded::notification_api_js}) {
            // Each text must appear exactly once when on and never when off, so a text injected
            // twice also fails.
            EXPECT_EQ(std::ranges::count(scripts, text), on ? 1 : 0);
        }
        if (on) {
            // With the switch on, the notification text comes last, in the same order as the app's
            // stored texts.
            EXPECT_EQ(scripts.back(), embedded::notification_api_js);
        }
    }
}

TEST(CompiledApp, CoreScriptApiIsItsModulesJoinedInOneCalledFunction) {
    std::string_view const text = core_script_api_text();
    EXPECT_TRUE(text.starts_with(";(function () {\n"));
    EXPECT_TRUE(text.ends_with("})();\n"));
    // The names come first and the global object last, so every module sees what it uses.
    std::size_t const names = text.find(embedded::api_names_js);
    std::size_t const global = text.find(embedded::api_global_js);
    ASSERT_NE(names, std::string_view::npos);
    ASSERT_NE(global, std::string_view::npos);
    EXPECT_LT(names, global);
    // The last closing wrapper must start right after the global module's text, so nothing sits
    // between the global object and the end of the called function.
    EXPECT_EQ(text.rfind("})();\n"), global + embedded::api_global_js.size());
}

} // namespace
} // namespace velmora::config

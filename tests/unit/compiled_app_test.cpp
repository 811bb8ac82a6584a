#include "config/compiled_app.h"
#include "config/script_api_texts.h"

#include "embedded/api_global.js.h"
#include "embedded/api_names.js.h"
#include "embedded/autostart_api.js.h"
#include "embedded/notification_api.js.h"
#include "support/fake_asset_table.h"

#include <gtest/gtest.h>

namespace velmora::config {
namespace {

TEST(CompiledApp, HoldsEveryMember) {
    auto assets = std::make_unique<testing::FakeAssetTable>();
    auto const* const given_assets = assets.get();
    auto const app = build_compiled_app(std::move(assets));

    ASSERT_EQ(app.description.windows.size(), 1u);
    EXPECT_EQ(app.description.windows.front().label, "main");
    EXPECT_TRUE(app.description.plugin_configuration.empty());
    EXPECT_EQ(app.package.name, app.description.product_name);
    EXPECT_EQ(app.package.version, (SemanticVersion{0, 1, 0, {}, {}}));
    EXPECT_EQ(app.package.package_name, "pellamo-seat");
    ASSERT_NE(app.permissions, nullptr);
    EXPECT_EQ(app.permissions->allowed_table().size(), 115u);
    EXPECT_EQ(app.permissions->catalogue().size(), 12u);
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
    EXPECT_EQ(text.rfind("})();\n"), global + embedded::api_global_js.size());
}

} // namespace
} // namespace velmora::config

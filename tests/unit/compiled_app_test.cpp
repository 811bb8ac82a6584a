#include "config/compiled_app.h"

#include "embedded/autostart_api.js.h"
#include "embedded/core_api.js.h"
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
    // Compared by address: the texts are the embedded constants themselves, not copies.
    EXPECT_EQ(texts[0].data(), embedded::core_api_js.data());
    EXPECT_EQ(texts[1].data(), embedded::autostart_api_js.data());
    EXPECT_EQ(texts[2].data(), embedded::notification_api_js.data());
    EXPECT_EQ(texts[0].size(), embedded::core_api_js.size());
    EXPECT_EQ(texts[1].size(), embedded::autostart_api_js.size());
    EXPECT_EQ(texts[2].size(), embedded::notification_api_js.size());
}

} // namespace
} // namespace velmora::config

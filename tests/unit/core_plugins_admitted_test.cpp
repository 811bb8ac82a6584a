#include "config/compiled_app.h"
#include "support/core_plugin_fixture.h"
#include "support/fake_asset_table.h"

#include <gtest/gtest.h>

#include <set>

namespace velmora {
namespace {

using nlohmann::json;

// Every command the allowed table admits for these plugins is one the plugin answers, with
// arguments or without (a refused argument is an answer too); none falls through to "not found".
TEST(CorePlugins, AnswerEveryCommandTheAllowedTableAdmitsForThem) {
    testing::CorePluginFixture app;
    auto const compiled = config::build_compiled_app(std::make_unique<testing::FakeAssetTable>());
    std::set<std::string> const groups = {"app", "path", "webview", "window"};
    std::size_t answered = 0;
    for (auto const& [command, grants] : compiled.permissions->allowed_table()) {
        auto const bar = command.find('|');
        auto const plugin = command.substr(7, bar - 7);
        if (!groups.contains(plugin)) {
            continue;
        }
        auto responder = std::make_shared<testing::FakeResponder>();
        EXPECT_TRUE(app.offer(plugin, command.substr(bar + 1), json::object(), responder))
            << command;
        EXPECT_NE(responder->answer_text(), "no answer") << command;
        ++answered;
    }
    // 8 app, 8 path, 4 webview and 31 window commands.
    EXPECT_EQ(answered, 51u);
}

} // namespace
} // namespace velmora

#include "support/core_plugin_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using nlohmann::json;
using testing::CorePluginFixture;

TEST(WebviewPlugin, AnswersItsWebViewsAndThePlaceOfOne) {
    CorePluginFixture app;
    app.desktop().web_views.at(0)->place = {0, 24, 1280, 836};
    EXPECT_EQ(app.ask("webview", "get_all_webviews"), R"([{"label":"main","windowLabel":"main"}])");
    for (json const& arguments : {json::object(), json{{"label", "main"}}}) {
        EXPECT_EQ(app.ask("webview", "webview_position", arguments), R"({"x":0,"y":24})");
        EXPECT_EQ(app.ask("webview", "webview_size", arguments), R"({"height":836,"width":1280})");
    }
}

TEST(WebviewPlugin, TogglesTheInspectorOfTheNamedWebView) {
    CorePluginFixture app;
    auto& web_view = *app.desktop().web_views.at(0);
    EXPECT_EQ(app.ask("webview", "internal_toggle_devtools"), "null");
    EXPECT_TRUE(web_view.devtools_open);
    EXPECT_EQ(app.ask("webview", "internal_toggle_devtools", {{"label", "main"}}), "null");
    EXPECT_FALSE(web_view.devtools_open);
}

TEST(WebviewPlugin, RefusesAWebViewThatDoesNotExistAndOtherCommands) {
    CorePluginFixture app;
    EXPECT_EQ(app.ask("webview", "webview_size", {{"label", "other"}}),
              R"(error: "webview `other` not found")");
    EXPECT_EQ(app.ask("webview", "webview_size", {}, "other"),
              R"(error: "webview `other` not found")");
    EXPECT_EQ(
        app.ask("webview", "webview_position", {{"label", true}}),
        R"(error: "invalid args `label` for command `webview_position`: invalid type: boolean `true`, expected a string")");
    for (auto const* command : {"set_webview_size", "webview_close", "print", "create_webview"}) {
        EXPECT_EQ(app.ask("webview", command), "not handled") << command;
    }
}

} // namespace
} // namespace velmora

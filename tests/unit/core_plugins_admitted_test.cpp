/*
 * Runs every core plugin command that the compiled app's allowed table admits for the app, path,
 * webview and window groups against a fake desktop, and compares each answer with a fixed table.
 * EXPECTED pairs each command with its argument body and the exact text a page would get back,
 * error texts included. The test derives the admitted set from the permission table and requires
 * it to equal the set of keys in EXPECTED. As a result, a newly admitted command without an
 * expected answer fails, and so does a stale entry.
 */
#include "config/compiled_app.h"
#include "support/core_plugin_fixture.h"
#include "support/fake_asset_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace velmora {
namespace {

using nlohmann::json;

// arguments is the JSON body sent with the command. answer is the serialised result, or, for a
// failed call, a text starting with "error:".
struct Expected {
    json arguments;
    std::string answer;
};

// What a page in window "main" gets for each command that the allowed table admits for these
// plugins, on the fake desktop (window "main" at 1280 × 860 on one 1920 × 1080 monitor). The
// commands run in this order, so the queries see what "hide" and "internal_toggle_maximize" did.
std::map<std::string, Expected> const EXPECTED = {
    // app
    {"plugin:app|bundle_type", {json::object(), "null"}},
    {"plugin:app|identifier", {json::object(), R"("com.tessaly.pellamo-seat")"}},
    {"plugin:app|name", {json::object(), R"("Velmora坐席工作台")"}},
    {"plugin:app|register_listener",
     {{{"event", "theme"}, {"handler", "__CHANNEL__:1"}},
      R"(error: "the application sends no event `theme` on this platform")"}},
    {"plugin:app|remove_listener", {{{"event", "theme"}, {"channelId", 1}}, "null"}},
    {"plugin:app|supports_multiple_windows", {json::object(), "true"}},
    {"plugin:app|toolkit_version", {json::object(), R"("0.1.0")"}},
    {"plugin:app|version", {json::object(), R"("0.1.0")"}},
    // path
    {"plugin:path|basename", {{{"path", "a/b.txt"}, {"ext", ".txt"}}, R"("b")"}},
    {"plugin:path|dirname", {{{"path", "a/b.txt"}}, R"("a")"}},
    {"plugin:path|extname", {{{"path", "a/b.txt"}}, R"("txt")"}},
    {"plugin:path|is_absolute", {{{"path", "/a"}}, "true"}},
    {"plugin:path|join", {{{"paths", {"a", "..", "b"}}}, R"("b")"}},
    {"plugin:path|normalize", {{{"path", "a//./b/"}}, R"("a/b/")"}},
    {"plugin:path|resolve", {{{"paths", {"/a", "b", ".."}}}, R"("/a")"}},
    {"plugin:path|resolve_directory",
     {{{"directory", 14}}, R"("/home/agent/.local/share/com.tessaly.pellamo-seat")"}},
    // webview
    {"plugin:webview|get_all_webviews",
     {json::object(), R"([{"label":"main","windowLabel":"main"}])"}},
    {"plugin:webview|internal_toggle_devtools", {json::object(), "null"}},
    {"plugin:webview|webview_position", {json::object(), R"({"x":0,"y":0})"}},
    {"plugin:webview|webview_size", {json::object(), R"({"height":860,"width":1280})"}},
    // window
    {"plugin:window|activity_name",
     {json::object(), R"(error: "`activity_name` is not supported on this platform")"}},
    {"plugin:window|available_monitors",
     {json::object(),
      R"([{"name":"Fake One","position":{"x":0,"y":0},"scaleFactor":1.0,"size":{"height":1080,"width":1920},"workArea":{"position":{"x":0,"y":0},"size":{"height":1040,"width":1920}}}])"}},
    {"plugin:window|current_monitor",
     {json::object(),
      R"({"name":"Fake One","position":{"x":0,"y":0},"scaleFactor":1.0,"size":{"height":1080,"width":1920},"workArea":{"position":{"x":0,"y":0},"size":{"height":1040,"width":1920}}})"}},
    {"plugin:window|cursor_position", {json::object(), R"({"x":640.0,"y":360.0})"}},
    {"plugin:window|get_all_windows", {json::object(), R"(["main"])"}},
    {"plugin:window|hide", {json::object(), "null"}},
    {"plugin:window|inner_position", {json::object(), R"({"x":100,"y":80})"}},
    {"plugin:window|inner_size", {json::object(), R"({"height":860,"width":1280})"}},
    {"plugin:window|internal_toggle_maximize", {json::object(), "null"}},
    {"plugin:window|is_always_on_top", {json::object(), "false"}},
    {"plugin:window|is_closable", {json::object(), "true"}},
    {"plugin:window|is_decorated", {json::object(), "true"}},
    {"plugin:window|is_enabled", {json::object(), "true"}},
    {"plugin:window|is_focused", {json::object(), "false"}},
    {"plugin:window|is_fullscreen", {json::object(), "false"}},
    {"plugin:window|is_maximizable", {json::object(), "true"}},
    {"plugin:window|is_maximized", {json::object(), "true"}},
    {"plugin:window|is_minimizable", {json::object(), "true"}},
    {"plugin:window|is_minimized", {json::object(), "false"}},
    {"plugin:window|is_resizable", {json::object(), "true"}},
    {"plugin:window|is_visible", {json::object(), "false"}},
    {"plugin:window|monitor_from_point",
     {{{"x", 10}, {"y", 10}},
      R"({"name":"Fake One","position":{"x":0,"y":0},"scaleFactor":1.0,"size":{"height":1080,"width":1920},"workArea":{"position":{"x":0,"y":0},"size":{"height":1040,"width":1920}}})"}},
    {"plugin:window|outer_position", {json::object(), R"({"x":96,"y":50})"}},
    {"plugin:window|outer_size", {json::object(), R"({"height":894,"width":1288})"}},
    {"plugin:window|primary_monitor",
     {json::object(),
      R"({"name":"Fake One","position":{"x":0,"y":0},"scaleFactor":1.0,"size":{"height":1080,"width":1920},"workArea":{"position":{"x":0,"y":0},"size":{"height":1040,"width":1920}}})"}},
    {"plugin:window|scale_factor", {json::object(), "1.0"}},
    {"plugin:window|scene_identifier",
     {json::object(), R"(error: "`scene_identifier` is not supported on this platform")"}},
    {"plugin:window|set_focus", {json::object(), "null"}},
    {"plugin:window|show", {json::object(), "null"}},
    {"plugin:window|theme", {json::object(), R"("light")"}},
    {"plugin:window|title", {json::object(), R"("Velmora 坐席工作台")"}},
};

// Every command the allowed table admits for these plugins gets its right answer, in a table
// that must name each of them: a plugin that answers wrongly, or not at all, fails here.
TEST(CorePlugins, AnswerEveryCommandTheAllowedTableAdmitsForThemRightly) {
    testing::CorePluginFixture app;
    // Fixing the data folder gives the resolve_directory entry a known base: its expected answer
    // is this folder followed by the app identifier.
    app.desktop().user_folders[platform::UserFolder::Data] = "/home/agent/.local/share";
    // The compiled app is used here only for its allowed table; the calls themselves go through
    // the fixture.
    auto const compiled = config::build_compiled_app(std::make_unique<testing::FakeAssetTable>());
    std::set<std::string> const groups = {"app", "path", "webview", "window"};
    std::set<std::string> admitted;
    for (auto const& [command, grants] : compiled.permissions->allowed_table()) {
        // Commands have the form "plugin:" + group + "|" + command. For "plugin:path|join", bar is
        // 11, so substr(7, 4) gives "path". A command with no bar gives npos, so the group becomes
        // the whole remaining text and matches no group.
        auto const bar = command.find('|');
        if (groups.contains(command.substr(7, bar - 7))) {
            admitted.insert(command);
        }
    }
    std::set<std::string> tabled;
    // The map iterates in sorted key order. So hide runs before is_visible, and
    // internal_toggle_maximize before is_maximized, which is why those queries answer false and
    // true. Likewise, show and set_focus run after the is_ queries.
    for (auto const& [command, expected] : EXPECTED) {
        tabled.insert(command);
        auto const bar = command.find('|');
        // The group and the command name are passed separately to the fixture, and the bar is
        // found again for each key.
        auto const answer =
            app.ask(command.substr(7, bar - 7), command.substr(bar + 1), expected.arguments);
        EXPECT_EQ(answer, expected.answer) << command;
    }
    // Comparing whole sets catches both an admitted command missing from the table and a table
    // entry that the allowed table no longer admits.
    EXPECT_EQ(tabled, admitted);
    // 8 app, 8 path, 4 webview and 31 window commands.
    EXPECT_EQ(admitted.size(), 51u);
}

} // namespace
} // namespace velmora

/*
 * Drives the window plugin through a core-plugin fixture that holds a main window and a desktop,
 * asking commands by name and comparing answer text. Results come back as JSON, refusals as an
 * error line, and commands the plugin leaves to the bridge as "not handled". Tests set fields on
 * the fixture's window or desktop, then check the queries, exact label lookup and the desktop log
 * of show, hide and focus. They also check that an answer from another thread waits in the loop's
 * queue until it runs.
 */
#include "support/core_plugin_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using nlohmann::json;
using testing::CorePluginFixture;

class WindowPlugin : public ::testing::Test {
protected:
    // Sends one command to the plugin named "window", with an empty JSON object as the default
    // arguments, and returns the fixture's text for the answer.
    std::string ask(std::string command, json arguments = json::object()) {
        return m_app.ask("window", std::move(command), std::move(arguments));
    }

    CorePluginFixture m_app;
};

TEST_F(WindowPlugin, AnswersTheStateOfTheCallersWindowOrTheOneNamed) {
    auto& window = m_app.main_window();
    window.visible = true;
    window.foreground = false;
    window.minimised = true;
    window.state.maximised = true;
    window.state.always_on_top = true;
    window.state.minimizable = false;
    window.drawn_in = platform::Theme::Dark;
    window.scale = 1.5;
    struct Case {
        std::string command;
        std::string answer;
    };
    // Every query is asked with no label, with "main" and with a null label, and must answer the
    // same each time, so an absent or null label means the calling window. The outer origin (96,
    // 50) and size 1288×894 around the inner (100, 80) and 1280×860 leave 4 pixels at the sides
    // and bottom and 30 at the top.
    for (auto const& [command, answer] : std::vector<Case>{
             {"is_visible", "true"},
             {"is_minimized", "true"},
             {"is_focused", "false"},
             {"is_maximized", "true"},
             {"is_fullscreen", "false"},
             {"is_always_on_top", "true"},
             {"is_decorated", "true"},
             {"is_resizable", "true"},
             {"is_closable", "true"},
             {"is_minimizable", "false"},
             {"is_maximizable", "true"},
             {"is_enabled", "true"},
             {"scale_factor", "1.5"},
             {"theme", R"("dark")"},
             {"title", R"("Velmora 坐席工作台")"},
             {"inner_position", R"({"x":100,"y":80})"},
             {"outer_position", R"({"x":96,"y":50})"},
             {"inner_size", R"({"height":860,"width":1280})"},
             {"outer_size", R"({"height":894,"width":1288})"},
         }) {
        EXPECT_EQ(ask(command), answer) << command;
        EXPECT_EQ(ask(command, {{"label", "main"}}), answer) << command;
        EXPECT_EQ(ask(command, {{"label", nullptr}}), answer) << command;
    }
    // With no theme recorded for the window, theme answers null rather than a default.
    window.drawn_in.reset();
    EXPECT_EQ(ask("theme"), "null");
}

TEST_F(WindowPlugin, RefusesAWindowThatDoesNotExistOrALabelThatIsNoText) {
    // Labels match exactly: "Main" differs from "main" in case, and an empty label is looked up as
    // a name rather than read as no label.
    EXPECT_EQ(ask("is_visible", {{"label", "Main"}}), R"(error: "window `Main` not found")");
    EXPECT_EQ(ask("show", {{"label", ""}}), R"(error: "window `` not found")");
    EXPECT_EQ(
        ask("title", {{"label", 7}}),
        R"(error: "invalid args `label` for command `title`: invalid type: integer `7`, expected a string")");
    // Read as the bridge reads a page's body, so no copy of it nests.
    std::size_t const depth = 100000;
    // The label nested 100000 arrays deep is refused by its outermost type, a sequence.
    auto deep = json::parse("{\"label\":" + std::string(depth, '[') + "\"main\"" +
                            std::string(depth, ']') + "}");
    EXPECT_EQ(
        ask("is_focused", std::move(deep)),
        R"(error: "invalid args `label` for command `is_focused`: invalid type: sequence, expected a string")");
    // A 1 MiB label comes back whole in the error, escaped as a JSON string.
    std::string const huge(1 << 20, 'm');
    EXPECT_EQ(ask("hide", {{"label", huge}}),
              "error: " + json("window `" + huge + "` not found").dump());
    EXPECT_EQ(
        ask("inner_size", {{"label", json::object({{"label", "main"}})}}),
        R"(error: "invalid args `label` for command `inner_size`: invalid type: map, expected a string")");
}

TEST_F(WindowPlugin, ShowsHidesAndFocusesByTheShellsWindowRules) {
    auto& window = m_app.main_window();
    window.visible = false;
    window.foreground = false;
    // Clearing the log leaves only the desktop calls these commands cause.
    m_app.desktop().log.clear();
    EXPECT_EQ(ask("set_focus"), "null");
    EXPECT_EQ(ask("show"), "null");
    EXPECT_EQ(ask("show"), "null");
    EXPECT_EQ(ask("set_focus"), "null");
    EXPECT_EQ(ask("set_focus"), "null");
    EXPECT_EQ(ask("hide"), "null");
    EXPECT_EQ(ask("hide"), "null");
    // Focus needs a visible window and happens once; show and hide act only on a change.
    EXPECT_EQ(m_app.desktop().log, (std::vector<std::string>{"show", "focus", "hide"}));
}

TEST_F(WindowPlugin, TogglesMaximisedOnlyForAResizableWindow) {
    auto& window = m_app.main_window();
    EXPECT_EQ(ask("internal_toggle_maximize"), "null");
    EXPECT_TRUE(window.state.maximised);
    EXPECT_EQ(ask("internal_toggle_maximize"), "null");
    EXPECT_FALSE(window.state.maximised);
    // A window that cannot be resized keeps its state, yet the command still answers null rather
    // than an error.
    window.state.resizable = false;
    EXPECT_EQ(ask("internal_toggle_maximize"), "null");
    EXPECT_FALSE(window.state.maximised);
}

TEST_F(WindowPlugin, AnswersTheDesktopsMonitorsAndPointer) {
    // Each monitor gives an optional name, its frame, its work area, its scale and whether it is
    // primary; the unnamed one is serialised with a null name.
    m_app.desktop().monitors = {
        {"Left", {-1920, 0, 1920, 1080}, {-1920, 0, 1920, 1040}, 1, false},
        {std::nullopt, {0, 0, 2560, 1440}, {0, 32, 2560, 1408}, 2, true},
    };
    auto const left =
        R"({"name":"Left","position":{"x":-1920,"y":0},"scaleFactor":1.0,"size":{"height":1080,"width":1920},"workArea":{"position":{"x":-1920,"y":0},"size":{"height":1040,"width":1920}}})";
    auto const primary =
        R"({"name":null,"position":{"x":0,"y":0},"scaleFactor":2.0,"size":{"height":1440,"width":2560},"workArea":{"position":{"x":0,"y":32},"size":{"height":1408,"width":2560}}})";
    EXPECT_EQ(ask("available_monitors"), std::string("[") + left + "," + primary + "]");
    EXPECT_EQ(ask("primary_monitor"), primary);
    // Edges are half-open: x = −0.5 lies on the left monitor, x = 0 on the primary, and x = 2560
    // lies past the primary's right edge, so no monitor holds it.
    EXPECT_EQ(ask("monitor_from_point", {{"x", -0.5}, {"y", 10}}), left);
    EXPECT_EQ(ask("monitor_from_point", {{"x", 0}, {"y", 0}}), primary);
    EXPECT_EQ(ask("monitor_from_point", {{"x", 2560}, {"y", 0}}), "null");

    // The monitor holding the larger part of the window.
    auto& window = m_app.main_window();
    // Here 1000 of the window's 1200 columns lie on the left monitor; next only 100 do, so the
    // primary wins; a window on no monitor gives null.
    window.outer = {-1000, 0, 1200, 800};
    EXPECT_EQ(ask("current_monitor"), left);
    window.outer = {-100, 0, 1200, 800};
    EXPECT_EQ(ask("current_monitor"), primary);
    window.outer = {5000, 5000, 100, 100};
    EXPECT_EQ(ask("current_monitor"), "null");

    // The fixture's pointer starts at (640, 360) and is reported as floating-point numbers;
    // without a pointer the command fails instead of answering null.
    EXPECT_EQ(ask("cursor_position"), R"({"x":640.0,"y":360.0})");
    m_app.desktop().cursor.reset();
    EXPECT_EQ(ask("cursor_position"), R"(error: "the desktop has no pointer")");
    m_app.desktop().monitors.clear();
    EXPECT_EQ(ask("available_monitors"), "[]");
    EXPECT_EQ(ask("primary_monitor"), "null");
}

TEST_F(WindowPlugin, RefusesAPointThatIsNotANumber) {
    // A missing key and a wrongly typed value are both refused with an error naming the key and
    // the command.
    EXPECT_EQ(
        ask("monitor_from_point", {{"x", 1}}),
        R"(error: "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing required key y")");
    EXPECT_EQ(
        ask("monitor_from_point", {{"x", "1"}, {"y", 1}}),
        R"(error: "invalid args `x` for command `monitor_from_point`: invalid type: string \"1\", expected f64")");
}

TEST_F(WindowPlugin, ListsItsWindowsAndRefusesTheMobileOnlyCommands) {
    EXPECT_EQ(ask("get_all_windows"), R"(["main"])");
    EXPECT_EQ(ask("activity_name"),
              R"(error: "`activity_name` is not supported on this platform")");
    EXPECT_EQ(ask("scene_identifier"),
              R"(error: "`scene_identifier` is not supported on this platform")");
}

TEST_F(WindowPlugin, LeavesCommandsOutsideTheAdmittedOnesToTheBridge) {
    // Commands outside the admitted set, the empty name included, are not claimed by the plugin.
    for (auto const* command : {"close", "set_title", "start_dragging", "maximize", ""}) {
        EXPECT_EQ(ask(command), "not handled") << command;
    }
}

TEST_F(WindowPlugin, AnswersFromTheLoopWhenCalledFromAnotherThread) {
    m_app.main_window().visible = false;
    // Marking the desktop as off its loop thread makes the plugin hand the query to the loop
    // instead of answering at once.
    m_app.desktop().on_loop_thread = false;
    auto responder = std::make_shared<testing::FakeResponder>();
    auto& desktop = m_app.desktop();
    // Handled without running the loop, so the answer waits in its queue.
    for (auto* plugin : m_app.app().plugins()) {
        if (plugin->name() == "window") {
            auto call = testing::make_call("is_visible", json::object(), responder);
            // handle claims the call by returning true even though its answer is still pending.
            ASSERT_TRUE(plugin->handle(call));
        }
    }
    EXPECT_EQ(responder->answer_text(), "no answer");
    // Running the queued work delivers the answer, false, since the window was hidden above.
    desktop.loop->run_queued();
    EXPECT_EQ(responder->answer_text(), "false");

    // Once the loop is gone, the same query answers with an error instead of a value.
    desktop.loop_gone = true;
    EXPECT_EQ(m_app.ask("window", "is_visible"), R"(error: "the event loop is gone")");
}

} // namespace
} // namespace velmora

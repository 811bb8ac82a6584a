/*
 * Drives the "app" core plugin through CorePluginFixture::ask, which takes a plugin name, a
 * command and optional JSON arguments and returns the answer as text. That text is a JSON dump,
 * "error: " followed by a JSON-quoted message, or "not handled" for commands the plugin leaves to
 * the bridge. The tests pin the fixed metadata answers and the refusal of every listener. They
 * also check the exact wording of argument errors for the two listener commands. Finally, hostile
 * values from hostile_json.h must come back as argument errors rather than be accepted.
 */
#include "support/core_plugin_fixture.h"
#include "support/hostile_json.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using nlohmann::json;
using testing::CorePluginFixture;

// Each metadata answer is a JSON dump, so strings keep their quotes and bundle_type answers the
// JSON literal null rather than an empty string.
TEST(AppPlugin, AnswersTheCompiledApplicationAndTheRuntime) {
    CorePluginFixture app;
    struct Case {
        std::string command;
        std::string answer;
    };
    // All cases share one expectation, so the streamed command names the case that failed.
    for (auto const& [command, answer] : std::vector<Case>{
             {"name", R"("Velmora坐席工作台")"},
             {"version", R"("0.1.0")"},
             {"identifier", R"("com.tessaly.pellamo-seat")"},
             {"toolkit_version", R"("0.1.0")"},
             {"bundle_type", "null"},
             {"supports_multiple_windows", "true"},
         }) {
        EXPECT_EQ(app.ask("app", command), answer) << command;
    }
}

// The application has no events of its own on this platform: a listener that would never hear
// one is refused, not kept.
TEST(AppPlugin, RefusesListenersForEventsItNeverSends) {
    CorePluginFixture app;
    // The empty name is included to show that even a blank event gets the same refusal rather than
    // a missing-key error.
    for (auto const* event : {"back-button", "theme", ""}) {
        json const listener = {{"event", event}, {"handler", "__CHANNEL__:7"}};
        // The expected message goes through json(...).dump(), so the event name inside the
        // backticks is quoted and escaped exactly as the plugin's error text is.
        EXPECT_EQ(app.ask("app", "register_listener", listener),
                  "error: " + json(std::string("the application sends no event `") + event +
                                   "` on this platform")
                                  .dump());
    }
    // Removal answers "null" even though the plugin never kept a listener for this channel.
    EXPECT_EQ(app.ask("app", "remove_listener", {{"event", "back-button"}, {"channelId", 7}}),
              "null");
    // Removing what is not there is no fault: a page may clean up twice.
    EXPECT_EQ(app.ask("app", "remove_listener", {{"event", "back-button"}, {"channelId", 7}}),
              "null");
}

TEST(AppPlugin, RefusesListenerArgumentsItCannotRead) {
    CorePluginFixture app;
    struct Case {
        std::string command;
        json arguments;
        std::string key;
        std::string message;
    };
    // Each case breaks exactly one argument. For example, a handler of 1 fails on its type,
    // "__CHANNEL__:x" fails on its id, and a channelId of -1 does not fit u32.
    for (auto const& [command, arguments, key, message] : std::vector<Case>{
             {"register_listener",
              {{"handler", "__CHANNEL__:1"}},
              "event",
              "command register_listener missing required key event"},
             {"register_listener",
              {{"event", "x"}, {"handler", 1}},
              "handler",
              "invalid channel value `1`, expected a string in the `__CHANNEL__:ID` format"},
             {"register_listener",
              {{"event", "x"}, {"handler", "__CHANNEL__:x"}},
              "handler",
              "invalid channel value `\"__CHANNEL__:x\"`, expected a string in the "
              "`__CHANNEL__:ID` format"},
             {"remove_listener",
              {{"event", "x"}, {"channelId", -1}},
              "channelId",
              "invalid value: integer `-1`, expected u32"},
             {"remove_listener",
              {{"event", json::array({"x"})}, {"channelId", 1}},
              "event",
              "invalid type: sequence, expected a string"},
         }) {
        // Every message shares the "invalid args `key` for command `command`: " prefix, so only
        // the tail differs per case.
        auto const expected =
            "invalid args `" + key + "` for command `" + command + "`: " + message;
        // The fixture renders failures as "error: " plus the JSON-dumped message, hence the dump
        // around the expected text.
        EXPECT_EQ(app.ask("app", command, arguments), "error: " + json(expected).dump())
            << arguments.dump();
    }
}

// "not handled" means the plugin declines the command so the bridge can route it. These six
// commands lie outside the plugin's default set.
TEST(AppPlugin, LeavesTheCommandsOutsideItsDefaultSetToTheBridge) {
    CorePluginFixture app;
    for (auto const* command : {"exit", "app_hide", "app_show", "default_window_icon",
                                "set_app_theme", "remove_data_store"}) {
        EXPECT_EQ(app.ask("app", command), "not handled") << command;
    }
}

TEST(AppPlugin, RefusesHostileListenerArgumentsAsErrors) {
    CorePluginFixture app;
    struct Slot {
        std::string command;
        json others;
        std::string key;
    };
    // Each slot pairs the other required arguments, all valid, with the one key that receives
    // every hostile value in turn.
    for (auto const& [command, others, key] : std::vector<Slot>{
             {"register_listener", {{"handler", "__CHANNEL__:1"}}, "event"},
             {"register_listener", {{"event", "x"}}, "handler"},
             {"remove_listener", {{"channelId", 1}}, "event"},
             {"remove_listener", {{"event", "x"}}, "channelId"},
         }) {
        // Two channel strings are appended: one whose id is huge text, and one whose id is one
        // past the largest u32 value.
        auto values = testing::hostile_scalar_arguments();
        values.push_back("__CHANNEL__:" + testing::huge_text());
        values.push_back("__CHANNEL__:4294967296");
        for (auto const& value : values) {
            auto arguments = others;
            arguments[key] = value;
            auto const answer = app.ask("app", command, arguments);
            // The call has already run, so string events still exercise the plugin. Only the
            // expectation is skipped, since any text is a valid event name.
            if (key == "event" && value.is_string()) {
                continue; // any text names an event
            }
            // Only the prefix is checked, so the reason after the colon may vary with the value.
            // The dump is cut to 80 characters to keep huge values out of failure output.
            EXPECT_TRUE(answer.starts_with("error: \"invalid args `" + key + "` for command `" +
                                           command + "`"))
                << command << " " << key << " " << value.dump().substr(0, 80);
        }
        // Leaving the key out altogether must also fail, though the missing-key wording is not
        // matched here.
        EXPECT_TRUE(app.ask("app", command, others).starts_with("error: "))
            << command << " without " << key;
    }
}

} // namespace
} // namespace velmora

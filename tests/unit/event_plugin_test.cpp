/*
 * Tests EventPlugin's listen, unlisten, emit and emit_to commands over an EventBus whose page side
 * is a FakePageScripts with the web views "main" and "other". The fixture's call builds an
 * Invocation with a RecordingResponder, hands it to the plugin and turns its single answer into
 * text. dispatched_to then reads back the dispatch scripts that the bus evaluated in a web view.
 * Listener ids come from one counter shared by both web views: in order of listening they are 1,
 * 2, 3 and so on, whatever the page's handler number is.
 */
#include "plugins/core/event_plugin.h"

#include "support/fake_page_scripts.h"
#include "support/queued_app_context.h"

#include <gtest/gtest.h>

namespace velmora::plugins {
namespace {

using nlohmann::json;
using testing::FakePageScripts;

class EventPluginTest : public ::testing::Test {
protected:
    // Declaration order matters: the bus is built on pages and the plugin on the bus, so they must
    // be constructed in this order.
    FakePageScripts pages{"main", "other"};
    bridge::EventBus bus{pages};
    EventPlugin plugin{bus};

    // The command's answer: its JSON text, or the error's text.
    std::string call(std::string command, json arguments, std::string webview = "main") {
        // Shared, so the test can still read the answers after the plugin has answered through its
        // copy.
        auto responder = std::make_shared<testing::RecordingResponder>();
        runtime::Invocation invocation{.command = std::move(command),
                                       .body = std::move(arguments),
                                       .headers = {},
                                       .window_label = webview,
                                       .webview_label = webview,
                                       .responder = responder};
        // handle returns false for a command the plugin does not take, such as listen_all below.
        if (!plugin.handle(invocation)) {
            return "<not handled>";
        }
        auto answers = responder->answers();
        // Each handled command must answer exactly once, whether it succeeds or fails.
        EXPECT_EQ(answers.size(), 1u);
        auto const& answer = answers.at(0);
        // A success carries JsonText. A refusal carries a JSON string, which is returned as is so
        // that tests compare the full message.
        return answer ? std::get<runtime::JsonText>(*answer).text
                      : answer.error().get<std::string>();
    }

    // Ids as the page's JSON text gives them: non-negative numbers read as unsigned.
    std::string listen(std::string const& webview, std::string const& event, unsigned handler) {
        // Passing handler as unsigned makes nlohmann::json store it as an unsigned number, as the
        // page's parsed JSON would.
        return call("listen", {{"event", event}, {"handler", handler}}, webview);
    }

    // The listener ids that the events delivered to this web view named, one list per event.
    std::vector<std::string> dispatched_to(std::string const& webview) const {
        std::vector<std::string> deliveries;
        for (auto const& script : pages.scripts_in(webview)) {
            // "dispatch(" is 9 characters, so at + 9 points at the opening brace, and the
            // substring runs up to ");". For example, this yields {"event":"e","payload":null},
            // [2].
            auto at = script.find("dispatch({");
            if (at != std::string::npos) {
                deliveries.push_back(script.substr(at + 9, script.find(");", at) - at - 9));
            }
        }
        return deliveries;
    }
};

TEST_F(EventPluginTest, RefusesEventNamesWithOtherCharacters) {
    // Every refusal is this fixed text with the refused name appended.
    std::string const refusal = "only alphanumeric, '-', '/', ':', '_' permitted for event names: ";
    // Each name carries one character outside the allowed set: a space, a dot, a non-ASCII letter,
    // angle brackets, a tab or an asterisk.
    for (std::string const name : {"a b", "a.b", "évent", "x<y>", "tab\t", "a*"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(listen("main", name, 1), refusal + name);
        EXPECT_EQ(call("unlisten", {{"event", name}, {"eventId", 1u}}), refusal + name);
        EXPECT_EQ(call("emit", {{"event", name}}), refusal + name);
        EXPECT_EQ(call("emit_to", {{"event", name}, {"target", "main"}}), refusal + name);
    }
    // No refused call, whatever the command, reached any page.
    EXPECT_TRUE(pages.evaluations().empty());
    // The first accepted listener gets id 1, so the refused listen calls used up no id. The colon,
    // slash, dash and underscore are accepted.
    EXPECT_EQ(listen("main", "velmora://focus", 1), "1");
    EXPECT_EQ(listen("main", "Order-1/new:state_x", 2), "2");
}

TEST_F(EventPluginTest, ListenEntersTheHandlerInThePagesTable) {
    // The answer is the bus's id 1. The page's table maps that id to the page's handler 77 under
    // the event name.
    EXPECT_EQ(listen("other", "order:new", 77), "1");
    EXPECT_EQ(
        pages.scripts_in("other"),
        std::vector<std::string>{
            "window.__internal_unstable_listeners_object_id__ = "
            "window.__internal_unstable_listeners_object_id__ || {}; "
            "(window.__internal_unstable_listeners_object_id__[\"order:new\"] = "
            "window.__internal_unstable_listeners_object_id__[\"order:new\"] || {})[1] = 77;"});
    // Only the listening web view receives the script.
    EXPECT_TRUE(pages.scripts_in("main").empty());
}

TEST_F(EventPluginTest, EmitReachesEveryListeningWebViewWithItsListenerIds) {
    listen("main", "e", 10);
    listen("main", "e", 11);
    listen("other", "e", 12);
    listen("main", "f", 13);

    // Listeners get ids 1 and 2 (main), 3 (other) and 4 (main, event f). An emit sent from "other"
    // still reaches main, and listener 4 hears nothing.
    EXPECT_EQ(call("emit", {{"event", "e"}, {"payload", {{"k", 1}}}}, "other"), "null");

    EXPECT_EQ(dispatched_to("main"),
              std::vector<std::string>{R"({"event":"e","payload":{"k":1}}, [1,2])"});
    EXPECT_EQ(dispatched_to("other"),
              std::vector<std::string>{R"({"event":"e","payload":{"k":1}}, [3])"});
}

TEST_F(EventPluginTest, EmitToReachesOnlyTheNamedWebView) {
    listen("main", "e", 10);
    listen("other", "e", 12);

    // The target may be a bare label or an object with a label. An unknown label like "nobody"
    // still answers null and delivers nothing. A missing payload arrives as null.
    EXPECT_EQ(call("emit_to", {{"event", "e"}, {"target", "other"}, {"payload", 5}}), "null");
    EXPECT_EQ(call("emit_to", {{"event", "e"}, {"target", {{"label", "other"}}}}), "null");
    EXPECT_EQ(call("emit_to", {{"event", "e"}, {"target", "nobody"}}), "null");

    EXPECT_TRUE(dispatched_to("main").empty());
    EXPECT_EQ(dispatched_to("other"), (std::vector<std::string>{
                                          R"({"event":"e","payload":5}, [2])",
                                          R"({"event":"e","payload":null}, [2])",
                                      }));
}

// The page sends {"kind": "Any"} for an event to everyone and for a listener without a target;
// a listener with a target hears what is emitted to that label, whichever page it lives in.
TEST_F(EventPluginTest, TargetsOfEmitToAndOfListenersDecideWhoHears) {
    json const any = {{"kind", "Any"}};
    // Id 1 lives in main with the Any target. Id 2 lives in main but is targeted at the label "w".
    // Id 3, in other, has a null target, which acts like no target.
    EXPECT_EQ(call("listen", {{"event", "e"}, {"handler", 10}, {"target", any}}), "1");
    EXPECT_EQ(
        call("listen",
             {{"event", "e"}, {"handler", 11}, {"target", {{"kind", "Window"}, {"label", "w"}}}}),
        "2");
    EXPECT_EQ(call("listen", {{"event", "e"}, {"handler", 12}, {"target", nullptr}}, "other"), "3");

    struct Case {
        json target;
        std::vector<std::string> main;
        std::vector<std::string> other;
    };
    // Any reaches ids 1, 2 and 3. "w" reaches only id 2, although its page is main. AnyLabel
    // "main" reaches untargeted id 1 but not id 2. "other" reaches only id 3.
    for (auto const& [target, main, other] : std::vector<Case>{
             {any,
              {R"({"event":"e","payload":null}, [1,2])"},
              {R"({"event":"e","payload":null}, [3])"}},
             {"w", {R"({"event":"e","payload":null}, [2])"}, {}},
             {{{"kind", "AnyLabel"}, {"label", "main"}},
              {R"({"event":"e","payload":null}, [1])"},
              {}},
             {"other", {}, {R"({"event":"e","payload":null}, [3])"}},
         }) {
        SCOPED_TRACE(target.dump());
        // Deliveries accumulate across cases, so each case compares only the scripts that arrived
        // after these counts.
        auto const main_before = dispatched_to("main").size();
        auto const other_before = dispatched_to("other").size();
        EXPECT_EQ(call("emit_to", {{"event", "e"}, {"target", target}}), "null");
        auto const since = [](std::vector<std::string> all, std::size_t before) {
            return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before),
                                            all.end());
        };
        EXPECT_EQ(since(dispatched_to("main"), main_before), main);
        EXPECT_EQ(since(dispatched_to("other"), other_before), other);
    }
    // Label "w" has a listener only through listener 2's target; no page is called "w".
    EXPECT_TRUE(bus.has_listener("w", "e"));
    EXPECT_FALSE(bus.has_listener("x", "e"));
    // A Window target without a label is refused as not a target.
    EXPECT_EQ(call("listen", {{"event", "e"}, {"handler", 13}, {"target", {{"kind", "Window"}}}}),
              "invalid args `target` for command `listen`: invalid type: map, expected a target");
}

TEST_F(EventPluginTest, UnlistenRemovesTheListenerOnBothSides) {
    listen("main", "e", 10);
    listen("main", "e", 11);

    // Unlisten answers null, removes the page-side entry through a script, and removes id 1 from
    // the bus, so the next emit reaches only id 2.
    EXPECT_EQ(call("unlisten", {{"event", "e"}, {"eventId", 1u}}), "null");
    EXPECT_EQ(pages.scripts_in("main").back(),
              "window.__VELMORA_EVENTS__.unregisterListener(\"e\", 1);");
    call("emit", {{"event", "e"}});

    EXPECT_EQ(dispatched_to("main"),
              std::vector<std::string>{R"({"event":"e","payload":null}, [2])"});
}

TEST_F(EventPluginTest, ADestroyedWindowsListenersAreForgotten) {
    listen("main", "e", 10);
    listen("other", "e", 12);

    // Forgetting main's listeners leaves other's listener in place.
    plugin.on_window_destroyed("main");
    call("emit", {{"event", "e"}}, "other");

    EXPECT_TRUE(dispatched_to("main").empty());
    EXPECT_EQ(dispatched_to("other").size(), 1u);
}

// Each refusal names both the argument and the command, followed by the reason in the wording of
// the JSON reader.
TEST_F(EventPluginTest, NamesTheArgumentThatIsMissingOrWrong) {
    EXPECT_EQ(call("listen", {{"event", "e"}}),
              "invalid args `handler` for command `listen`: command listen missing required key "
              "handler");
    EXPECT_EQ(
        call("emit", {{"event", 3}}),
        "invalid args `event` for command `emit`: invalid type: integer `3`, expected a string");
    // A negative eventId is refused because ids are u32.
    EXPECT_EQ(
        call("unlisten", {{"event", "e"}, {"eventId", -1}}),
        "invalid args `eventId` for command `unlisten`: invalid value: integer `-1`, expected "
        "u32");
    EXPECT_EQ(call("emit_to", {{"event", "e"}}),
              "invalid args `target` for command `emit_to`: command emit_to missing required key "
              "target");
    // An object whose label is not a string is refused as not a target at all.
    EXPECT_EQ(call("emit_to", {{"event", "e"}, {"target", {{"label", 5}}}}),
              "invalid args `target` for command `emit_to`: invalid type: map, expected a target");
    EXPECT_EQ(call("emit_to", {{"event", "e"}, {"target", 5}}),
              "invalid args `target` for command `emit_to`: invalid type: integer `5`, expected a "
              "target");
    // listen_all is not taken by this plugin, and none of the calls above wrote to a page.
    EXPECT_EQ(call("listen_all", json::object()), "<not handled>");
    EXPECT_TRUE(pages.evaluations().empty());
}

} // namespace
} // namespace velmora::plugins

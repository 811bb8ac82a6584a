/*
 * Tests the notification plugin against a fake notification service and a fake app context, with
 * the test running the context's task pool by hand. A command goes from `call` to the plugin's
 * `handle`, which queues work on the fake context; `run_tasks` then executes it and the responder
 * holds the answer as text. Listeners are registered with `__CHANNEL__:ID` handler strings and
 * receive `actionPerformed` payloads once the fake service answers a shown toast.
 * `ToastResponseTest` runs `wait_for_toast_response` on its own thread against a shared
 * `NotificationPluginState`, so each test can join it. A last test checks `emit_action_performed`
 * with native handlers.
 */
#include "plugins/notification/action_events.h"
#include "plugins/notification/notification_plugin.h"

#include "support/fake_app_context.h"
#include "support/fake_notification_service.h"

#include <gtest/gtest.h>

#include <thread>

namespace velmora::plugins::notification {
namespace {

using nlohmann::json;
using platform::ToastResponse;
using testing::FakeAppContext;
using testing::FakeNotificationService;
using testing::FakeResponder;

// Bounds every wait on the fake service or a channel, so a message that never comes fails the test
// after five seconds rather than hanging it.
constexpr auto WAIT = std::chrono::seconds(5);

class NotificationPluginTest : public ::testing::Test {
protected:
    // Every later `handle` call depends on this; the `ASSERT` in `SetUp` keeps the test body from
    // running when initialization fails.
    void SetUp() override { ASSERT_TRUE(m_plugin.initialize(m_app).has_value()); }

    // Calls the command from the web view and runs the task pool; the answer as text.
    std::string call(std::string command, json arguments, std::string webview = "main") {
        // A fresh responder per call, so `answer_text` reflects only this command.
        auto responder = std::make_shared<FakeResponder>();
        auto invocation = testing::make_call(std::move(command), std::move(arguments), responder,
                                             std::move(webview));
        // False means the plugin does not serve the command at all; the test turns that into the
        // marker text "not handled".
        if (!m_plugin.handle(invocation)) {
            return "not handled";
        }
        // The answer is produced by a queued task, so reading the responder before `run_tasks`
        // would find nothing yet.
        m_app.run_tasks();
        return responder->answer_text();
    }

    // The handler string names channel N; the fake context creates that channel and
    // `channel_with_id` returns it, so the test can watch what is sent on it.
    std::shared_ptr<testing::FakeChannel> listen(std::uint32_t channel,
                                                 std::string webview = "main") {
        EXPECT_EQ(call("register_listener",
                       {{"event", "actionPerformed"},
                        {"handler", "__CHANNEL__:" + std::to_string(channel)}},
                       std::move(webview)),
                  "null");
        return m_app.channel_with_id(channel);
    }

    // Wraps the given actions in a single action type with id "chat".
    void register_chat_type(json actions) {
        ASSERT_EQ(
            call("register_action_types", {{"types", {{{"id", "chat"}, {"actions", actions}}}}}),
            "null");
    }

    // Shows the notification and answers the nth toast with the response.
    void notify_and_respond(json options, std::size_t toast, ToastResponse response) {
        ASSERT_EQ(call("notify", {{"options", std::move(options)}}), "null");
        // The toast index is zero-based while `wait_for_shown` takes a count: for toast 1 it waits
        // until two toasts are shown, then answers the second.
        ASSERT_TRUE(m_service->wait_for_shown(toast + 1, WAIT));
        m_service->respond(toast, std::move(response));
    }

    FakeAppContext m_app;
    // Must be declared before `m_plugin`, whose initializer reads it.
    std::shared_ptr<FakeNotificationService> m_service =
        std::make_shared<FakeNotificationService>();
    NotificationPlugin m_plugin{m_service};
};

json two_actions() {
    return json::parse(
        R"([{"id": "accept", "title": "Accept"}, {"id": "later", "title": "Later"}])");
}

std::vector<platform::ToastElement> const&
toast_children(FakeNotificationService::Shown const& shown) {
    // Children of the first root of the shown toast document; `at(0)` throws if the document has
    // no roots.
    return shown.document.roots.at(0).children;
}

TEST_F(NotificationPluginTest, AnswersThePermissionCommands) {
    EXPECT_EQ(call("request_permission", json::object()), "\"granted\"");
    EXPECT_EQ(call("is_permission_granted", json::object()), "true");
}

TEST_F(NotificationPluginTest, LeavesUnservedCommandsToTheBridge) {
    // Matching is exact: camelCase or capitalized spellings, and commands the plugin lacks, are
    // all left unhandled.
    for (char const* command : {"batch", "cancel", "check_permissions", "create_channel",
                                "delete_channel", "get_active", "get_pending", "list_channels",
                                "permission_state", "show", "registerListener", "Notify"}) {
        EXPECT_EQ(call(command, json::object()), "not handled") << command;
    }
}

TEST_F(NotificationPluginTest, ReportsArgumentErrorsWithTheCommandAndKey) {
    EXPECT_EQ(call("remove_active", json::object()),
              "error: \"invalid args `notifications` for command `remove_active`: command "
              "remove_active missing required key notifications\"");
    // 2147483648 is one past the largest i32 (2147483647), so it is refused, while the -2 below
    // fits and is accepted.
    EXPECT_EQ(call("remove_active", {{"notifications", {1, 2147483648LL}}}),
              "error: \"invalid args `notifications` for command `remove_active`: invalid value: "
              "integer `2147483648`, expected i32\"");
    EXPECT_EQ(call("remove_active", {{"notifications", {1, -2}}}), "null");
    EXPECT_EQ(call("notify", json::object()),
              "error: \"invalid args `options` for command `notify`: command notify missing "
              "required key options\"");
    // Null is not taken as an absent `silent`; it must be a boolean.
    EXPECT_EQ(call("notify", {{"options", {{"silent", nullptr}}}}),
              "error: \"invalid args `options` for command `notify`: invalid type: null, "
              "expected a boolean\"");
    EXPECT_EQ(call("register_action_types", {{"types", {{{"actions", json::array()}}}}}),
              "error: \"invalid args `types` for command `register_action_types`: missing field "
              "`id`\"");
    // The channel id must be a number; the escaped quotes are the JSON encoding of the message
    // inside the answer string.
    EXPECT_EQ(call("remove_listener", {{"event", "actionPerformed"}, {"channelId", "1"}}),
              "error: \"invalid args `channelId` for command `remove_listener`: invalid type: "
              "string \\\"1\\\", expected u32\"");
    // None of the refused calls reached the service.
    EXPECT_TRUE(m_service->shown().empty());
}

TEST_F(NotificationPluginTest, RefusesAHandlerThatIsNoChannel) {
    // A bare number is refused as a handler.
    auto const answer = call("register_listener", {{"event", "actionPerformed"}, {"handler", "7"}});
    EXPECT_TRUE(
        answer.starts_with("error: \"invalid args `handler` for command `register_listener`:"))
        << answer;
    EXPECT_NE(answer.find("invalid channel value `\\\"7\\\"`, expected a string in the "
                          "`__CHANNEL__:ID` format"),
              std::string::npos)
        << answer;
}

TEST_F(NotificationPluginTest, ClickReachesEveryListenerInRegistrationOrder) {
    auto const first = listen(1);
    auto const second = listen(2);
    register_chat_type(two_actions());
    notify_and_respond({{"id", 5}, {"title", "New chat"}, {"actionTypeId", "chat"}}, 0,
                       {ToastResponse::Kind::ButtonClick, "accept"});

    ASSERT_TRUE(first->wait_for_messages(1, WAIT));
    ASSERT_TRUE(second->wait_for_messages(1, WAIT));
    // `send_order` records which channel sent each message, here in the order the listeners were
    // registered.
    EXPECT_EQ(m_app.send_order(), (std::vector<std::uint32_t>{1, 2}));
    json const payload = first->messages().at(0);
    EXPECT_EQ(payload, second->messages().at(0));
    EXPECT_EQ(payload.at("actionId"), "accept");
    EXPECT_TRUE(payload.at("inputValue").is_null());
    EXPECT_EQ(payload.at("notification").size(), 23u);
    EXPECT_EQ(payload.at("notification").at("id"), 5);
    EXPECT_EQ(payload.at("notification").at("actionTypeId"), "chat");
    // `nlohmann::json` objects keep their keys sorted, so the dump opens with `actionId`, then
    // `inputValue`, then the notification starting with `actionTypeId`.
    EXPECT_TRUE(payload.dump().starts_with(
        R"({"actionId":"accept","inputValue":null,"notification":{"actionTypeId":"chat",)"));

    auto const children = toast_children(m_service->shown().at(0));
    // With two actions the toast has three children, the third being "actions" with one child per
    // button.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[2].name, "actions");
    EXPECT_EQ(children[2].children.size(), 2u);
}

TEST_F(NotificationPluginTest, ToastClicksAndEmptyButtonIdsReportTap) {
    auto const channel = listen(1);
    notify_and_respond({{"title", "a"}}, 0, {ToastResponse::Kind::Click, ""});
    // A button click with an empty id is reported exactly like a click on the toast.
    notify_and_respond({{"title", "b"}}, 1, {ToastResponse::Kind::ButtonClick, ""});
    ASSERT_TRUE(channel->wait_for_messages(2, WAIT));
    for (auto const& message : channel->messages()) {
        EXPECT_EQ(message.at("actionId"), "tap");
    }
}

TEST_F(NotificationPluginTest, RemovedListenersGetNothing) {
    auto const first = listen(1);
    auto const second = listen(2);
    // Channel 2 was registered for `actionPerformed`, so removing it under the event
    // "notification" leaves it listening; that is why `second` still receives.
    EXPECT_EQ(call("remove_listener", {{"event", "notification"}, {"channelId", 2}}), "null");
    EXPECT_EQ(call("remove_listener", {{"event", "actionPerformed"}, {"channelId", 1}}), "null");
    notify_and_respond({{"title", "t"}}, 0, {ToastResponse::Kind::Click, ""});
    ASSERT_TRUE(second->wait_for_messages(1, WAIT));
    EXPECT_TRUE(first->messages().empty());
}

TEST_F(NotificationPluginTest, DestroyedWindowTakesItsListenersAlong) {
    auto const popup = listen(1, "popup");
    auto const main = listen(2, "main");
    // Drops every listener that was registered from the "popup" web view.
    m_plugin.on_window_destroyed("popup");
    notify_and_respond({{"title", "t"}}, 0, {ToastResponse::Kind::Click, ""});
    ASSERT_TRUE(main->wait_for_messages(1, WAIT));
    EXPECT_TRUE(popup->messages().empty());

    // With the last listener gone the toast goes to the task pool and waits for nobody.
    m_plugin.on_window_destroyed("main");
    EXPECT_EQ(call("notify", {{"options", {{"title", "u"}}}}), "null");
    // `call` already ran the pool, so the second toast shows without waiting for it.
    EXPECT_EQ(m_service->shown().size(), 2u);
}

TEST_F(NotificationPluginTest, RegisteringATypeAgainReplacesIt) {
    listen(1);
    register_chat_type(json::parse(R"([{"id": "old", "title": "Old"}])"));
    // Both entries share the id "chat"; the later one replaces the earlier one and the type
    // registered above, leaving only the "new" button.
    ASSERT_EQ(call("register_action_types", {{"types", json::parse(R"([
                       {"id": "chat", "actions": [{"id": "x", "title": "X"}]},
                       {"id": "chat", "actions": [{"id": "new", "title": "New"}]}])")}}),
              "null");
    ASSERT_EQ(call("notify", {{"options", {{"actionTypeId", "chat"}}}}), "null");
    ASSERT_TRUE(m_service->wait_for_shown(1, WAIT));
    auto const children = toast_children(m_service->shown().at(0));
    ASSERT_EQ(children.size(), 3u);
    ASSERT_EQ(children[2].children.size(), 1u);
    // The button's action id travels in the toast element's "arguments" attribute.
    EXPECT_EQ(*children[2].children[0].attribute("arguments"), "new");
}

TEST_F(NotificationPluginTest, WithoutListenerTheToastHasNoButtonsAndShowsOnThePool) {
    register_chat_type(two_actions());
    auto responder = std::make_shared<FakeResponder>();
    auto invocation = testing::make_call(
        "notify", {{"options", {{"actionTypeId", "chat"}, {"sound", "Default"}}}}, responder);
    ASSERT_TRUE(m_plugin.handle(invocation));
    // The command's task answers and queues the toast's task; the toast waits for the pool.
    EXPECT_EQ(m_app.run_tasks(), 2u);
    EXPECT_EQ(responder->answer_text(), "null");
    auto const shown = m_service->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].app_id, "com.tessaly.pellamo-seat");
    auto const& children = toast_children(shown[0]);
    ASSERT_EQ(children.size(), 1u); // the visual only: no audio for "Default", no actions
    EXPECT_EQ(children[0].children[0].children[0].text, "Velmora坐席工作台");
}

TEST_F(NotificationPluginTest, UnknownActionTypeAndFailedShowAreNoErrors) {
    listen(1);
    // An unknown action type is not an error; the toast is shown without actions.
    EXPECT_EQ(call("notify", {{"options", {{"actionTypeId", "missing"}}}}), "null");
    ASSERT_TRUE(m_service->wait_for_shown(1, WAIT));
    EXPECT_EQ(toast_children(m_service->shown().at(0)).size(), 2u); // visual and audio only

    // A toast that fails to show still answers null: the answer never waits for the toast.
    m_service->fail_with("no notification service");
    EXPECT_EQ(call("notify", {{"options", {{"title", ""}}}}), "null");
}

TEST_F(NotificationPluginTest, PageScriptHasThePlaceholderFilled) {
    auto const script = m_plugin.page_script();
    ASSERT_TRUE(script.has_value());
    // The placeholder must be replaced in the served script; the settled flag shows which value
    // replaced it.
    EXPECT_EQ(script->text.find("__TEMPLATE_windows__"), std::string::npos);
    EXPECT_NE(script->text.find("const settled = true"), std::string::npos);
    EXPECT_EQ(script->main_frame_only, runtime::MainFrameOnly::Yes);
}

// The waiting thread, driven directly so that the test can join it.
class ToastResponseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The listener is added before the waiter starts, so a response that comes at once already
        // has a receiver.
        m_state->add_listener({"actionPerformed", m_channel, "main"});
        m_request.title = "t";
        // The thread runs until the toast gives a final response or loses its handler; each test
        // joins it before checking the channel.
        m_waiter = std::thread([this] {
            wait_for_toast_response(m_request, {{"id", 1}}, m_state, m_service);
        });
        // Responses go to toast 0, so the test waits until that toast is shown before answering
        // it.
        ASSERT_TRUE(m_service.wait_for_shown(1, WAIT));
    }

    std::shared_ptr<NotificationPluginState> m_state = std::make_shared<NotificationPluginState>();
    std::shared_ptr<testing::FakeChannel> m_channel = std::make_shared<testing::FakeChannel>(1);
    FakeNotificationService m_service;
    ToastRequest m_request;
    std::thread m_waiter;
};

TEST_F(ToastResponseTest, DismissalSendsNothingAndLaterClicksAreNotWaitedFor) {
    m_service.respond(0, {ToastResponse::Kind::Dismissal, ""});
    // The dismissal already ended the wait; this click is never read, and `join` returns all the
    // same.
    m_service.respond(0, {ToastResponse::Kind::Click, ""});
    m_waiter.join();
    EXPECT_TRUE(m_channel->messages().empty());
}

TEST_F(ToastResponseTest, OnlyTheFirstResponseIsEmitted) {
    m_service.respond(0, {ToastResponse::Kind::ButtonClick, "first"});
    // The waiter stops after the first response, so "second" never reaches the channel.
    m_service.respond(0, {ToastResponse::Kind::ButtonClick, "second"});
    m_waiter.join();
    ASSERT_EQ(m_channel->messages().size(), 1u);
    EXPECT_EQ(
        m_channel->messages()[0],
        json({{"actionId", "first"}, {"inputValue", nullptr}, {"notification", {{"id", 1}}}}));
}

TEST_F(ToastResponseTest, AToastThatCanNoLongerReportEndsTheWait) {
    // The toast can no longer report; the waiter must notice this and return rather than block
    // forever.
    m_service.drop_handler(0);
    m_waiter.join();
    EXPECT_TRUE(m_channel->messages().empty());
}

TEST(EmitActionPerformed, NativeHandlersHearTheEventToo) {
    NotificationPluginState state;
    std::vector<json> heard;
    state.add_action_handler([&](json const& payload) { heard.push_back(payload); });
    // A click gives the action id "tap" and a dismissal emits nothing, so exactly one payload is
    // heard.
    emit_action_performed(state, {ToastResponse::Kind::Click, ""}, {{"id", 3}});
    emit_action_performed(state, {ToastResponse::Kind::Dismissal, ""}, {{"id", 4}});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].at("actionId"), "tap");
}

} // namespace
} // namespace velmora::plugins::notification

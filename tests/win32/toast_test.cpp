// The toast display over a scripted toast runtime: the document's walk, the reports of a shown
// toast and the failing steps.
#include "platform/win32/error_win32.h"
#include "platform/win32/notifications_win32.h"
#include "plugins/notification/action_events.h"
#include "plugins/notification/toast.h"
#include "scripted_toast_runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace velmora {
namespace {

using plugins::notification::NotificationPluginState;
using plugins::notification::ToastRequest;
using testing::ToastScript;

// The worked example: a title, a body, no sound and an action type of two actions, with a
// listener present, under the application's identifier (the test runs from no development
// build's folder, so the identifier stays).
ToastRequest example_request() {
    ToastRequest request;
    request.app_id = "com.tessaly.pellamo-seat";
    request.title = "新会话";
    request.body = "A customer is waiting";
    request.buttons = {{"accept", "接受"}, {"later", "Later"}};
    auto completed = plugins::notification::build_toast_request(std::move(request));
    EXPECT_TRUE(completed) << completed.error().message;
    return *completed;
}

// Each test gets a fresh script, service and plugin state; payloads from the action handler gather
// in m_payloads under m_lock.
class Win32ToastTest : public ::testing::Test {
protected:
    // Shows the example on a thread of its own as a listener's "notify" does, and waits there
    // for its response.
    void show_and_wait() {
        // Assigning a new jthread first stops and joins any earlier one, so a new waiter starts
        // only after the previous one has finished. The thread then blocks in
        // wait_for_toast_response until the scripted toast reports.
        m_waiter = std::jthread([this] {
            // This object comes back under "notification" in each action event, as the report test
            // checks.
            plugins::notification::wait_for_toast_response(example_request(), {{"id", 7}}, m_state,
                                                           *m_service);
        });
    }

    // Returns a copy taken under the lock, because the action handler may append from the waiting
    // thread.
    std::vector<nlohmann::json> payloads() {
        std::scoped_lock const guard(m_lock);
        return m_payloads;
    }

    void SetUp() override {
        // Registered before any toast is shown, so every action event finds a handler; each
        // payload is stored under the lock because it need not arrive on the test's thread.
        m_state->add_action_handler([this](nlohmann::json const& payload) {
            std::scoped_lock const guard(m_lock);
            m_payloads.push_back(payload);
        });
    }

    // m_service is built from m_script in its initializer, so m_script must stay declared above
    // it.
    ToastScript m_script;
    std::shared_ptr<platform::NotificationService> m_service =
        platform::win32::create_toast_notification_service(testing::scripted_activation(m_script));
    std::shared_ptr<NotificationPluginState> m_state = std::make_shared<NotificationPluginState>();
    std::mutex m_lock;
    std::vector<nlohmann::json> m_payloads;
    // Declared last, so it is destroyed first: its join runs while the script, service and state
    // that the waiter uses still exist.
    std::jthread m_waiter;
};

TEST_F(Win32ToastTest, WalksTheWorkedExampleElementForElement) {
    // Wine's prefix reports Windows 10, whose toasts take the generic template.
    EXPECT_EQ(m_service->system_major_version(), 10u);
    show_and_wait();
    // The count is cumulative over the script's life, so this waits for the first show.
    ASSERT_TRUE(m_script.wait_for_shown(1));
    // Elements are numbered in creation order and appends are logged as parent <- child. Both
    // event handlers are attached before the notifier is created, and show comes last.
    EXPECT_THAT(
        m_script.walk(),
        ::testing::ElementsAre(
            "activate", "create_document", "create_element toast #0",
            "set_attribute #0 duration=short", "create_element visual #1",
            "create_element binding #2", "set_attribute #2 template=ToastGeneric",
            "create_element text #3", "set_attribute #3 id=1", "set_inner_text #3 \"新会话\"",
            "append_child #2 <- #3", "create_element text #4", "set_attribute #4 id=2",
            "set_inner_text #4 \"\"", "append_child #2 <- #4", "create_element text #5",
            "set_attribute #5 id=3", "set_inner_text #5 \"A customer is waiting\"",
            "append_child #2 <- #5", "append_child #1 <- #2", "append_child #0 <- #1",
            "create_element audio #6", "set_attribute #6 silent=true", "append_child #0 <- #6",
            "create_element actions #7", "create_element action #8",
            "set_attribute #8 content=接受", "set_attribute #8 arguments=accept",
            "append_child #7 <- #8", "create_element action #9", "set_attribute #9 content=Later",
            "set_attribute #9 arguments=later", "append_child #7 <- #9", "append_child #0 <- #7",
            "document.append_child #0", "create_notification", "on_activated", "on_dismissed",
            "create_notifier com.tessaly.pellamo-seat", "show"));
    // Dismissing the toast ends the waiting thread, so the fixture's jthread can join at teardown.
    m_script.dismiss(0);
}

struct ReportCase {
    char const* name;
    std::optional<std::wstring> activated; // none: dismissed
    std::optional<std::string> action_id;  // none: no event
};

TEST_F(Win32ToastTest, ReportsFromASystemThreadBecomeActionEvents) {
    // A click on the toast itself comes with an empty argument and is reported as "tap", a
    // button's argument becomes the action id, and a dismissal sends nothing.
    ReportCase const cases[] = {
        {"a click on the toast", L"", "tap"},
        {"a click on a button", L"ok", "ok"},
        {"a dismissal", std::nullopt, std::nullopt},
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        auto const& c = cases[index];
        // Cleared only after the previous case's waiter was joined, so no handler is still
        // running.
        m_payloads.clear();
        show_and_wait();
        // Every case shows a new toast on the same script, so case n waits for show n+1 and
        // answers through toast index n.
        ASSERT_TRUE(m_script.wait_for_shown(index + 1)) << c.name;
        if (c.activated) {
            m_script.activate(index, *c.activated);
        } else {
            m_script.dismiss(index);
        }
        // The waiting thread ends after the first report, event or not.
        m_waiter.join();
        auto const sent = payloads();
        if (!c.action_id) {
            EXPECT_TRUE(sent.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << c.name;
        // Every action event carries the action id, a null input value and the notification object
        // that was passed to the waiter.
        EXPECT_EQ(sent[0], (nlohmann::json{{"actionId", *c.action_id},
                                           {"inputValue", nullptr},
                                           {"notification", {{"id", 7}}}}))
            << c.name;
    }
}

TEST_F(Win32ToastTest, AFailingStepGivesItsSystemMessageAndNoReport) {
    HRESULT const refusal = E_ACCESSDENIED;
    std::string const expected = platform::win32::error_from_hresult(refusal).message;
    char const* const steps[] = {"activate",        "create_document",     "create_element",
                                 "set_attribute",   "set_inner_text",      "append_child",
                                 "document.append", "create_notification", "on_activated",
                                 "on_dismissed",    "create_notifier",     "show"};
    for (char const* step : steps) {
        // A fresh script and service for each step, so each run fails at exactly one step.
        ToastScript script;
        auto const service = platform::win32::create_toast_notification_service(
            testing::scripted_activation(script));
        script.fail_at(step, refusal);
        // Only the handler holds a copy of this pointer, so a use count of one afterwards shows
        // that no copy of the handler outlived the failed show.
        auto const handler_life = std::make_shared<int>(0);
        auto shown = plugins::notification::show_toast(
            example_request(), *service, [handler_life](platform::ToastResponse) {
                ADD_FAILURE() << "a failed toast reported";
            });
        ASSERT_FALSE(shown) << step;
        EXPECT_EQ(shown.error().message, expected) << step;
        // Besides matching the helper's message, the message must contain the code's printed form.
        EXPECT_THAT(shown.error().message, ::testing::HasSubstr("(os error -2147024891)"));
        // The walk ends at the failing step, nothing is shown, and no handler is left to report.
        EXPECT_TRUE(script.walk().back().starts_with(step)) << step;
        EXPECT_EQ(script.shown_count(), 0u) << step;
        EXPECT_EQ(handler_life.use_count(), 1) << step;
    }
}

TEST(Win32Toast, TheSystemRuntimeCannotBeActivatedSoEveryToastFails) {
    // The default service, with no scripted activation, is expected to fail every show with the
    // class-not-registered message.
    auto const service = platform::create_notification_service();
    auto shown = service->show({}, "com.tessaly.pellamo-seat", [](platform::ToastResponse) {});
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error().message,
              platform::win32::error_from_hresult(REGDB_E_CLASSNOTREG).message);
}

} // namespace
} // namespace velmora

/*
 * Runs the libnotify notification service against a fake notification server on a private session
 * bus. Each test builds a ToastRequest and turns it into a document with build_toast_document. It
 * shows that document through the service and reads back, as JSON, the Notify call the fake
 * received. It then invokes an action or closes the notification and checks the ToastResponse
 * delivered to the handler. Responses gathers those responses and notices when the service
 * destroys its copy of the handler. Tests are skipped when no bus daemon is available.
 */
#include "platform/notifications.h"
#include "plugins/notification/toast.h"

#include "support/notification_bus.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <nlohmann/json.hpp>

namespace velmora {
namespace {

using nlohmann::json;
using platform::ToastResponse;

// Every wait is bounded by WAIT, so a missing response shows up as a failed count rather than a
// hang.
constexpr auto WAIT = std::chrono::seconds(10);
std::vector<std::string> const PLAIN_SERVER = {"actions", "body", "sound"};
// What desktop servers such as GNOME Shell's list.
std::vector<std::string> const MARKUP_SERVER = {"actions", "body", "body-markup", "sound"};

// Collects what one toast reports, and notices when the back end lets go of the handler.
class Responses {
public:
    // The lambda holds a shared_ptr with no object whose deleter marks the release. When the back
    // end destroys its last copy of the handler, mark_released runs and wakes wait_for_release.
    // The lambda also captures this, so the Responses object must outlive the handler.
    platform::ToastResponseHandler handler() {
        auto released = std::shared_ptr<void>(nullptr, [this](void*) { mark_released(); });
        return [this, released](ToastResponse response) {
            std::scoped_lock const guard(m_lock);
            m_responses.push_back(std::move(response));
            m_changed.notify_all();
        };
    }

    // Waits until count responses have arrived or WAIT runs out, then returns a copy of everything
    // collected, which may be fewer.
    std::vector<ToastResponse> wait_for(std::size_t count) {
        std::unique_lock guard(m_lock);
        m_changed.wait_for(guard, WAIT, [&] { return m_responses.size() >= count; });
        return m_responses;
    }

    // Returns false if the handler was not released within WAIT.
    bool wait_for_release() {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, WAIT, [&] { return m_released; });
    }

private:
    void mark_released() {
        std::scoped_lock const guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<ToastResponse> m_responses;
    bool m_released = false;
};

// The libnotify service against the fake notification server on a private session bus.
class LibnotifyServiceTest : public ::testing::Test {
protected:
    // One bus and fake server, started from the script in the source tree, is shared by every test
    // of the fixture.
    testing::NotificationBus& m_bus = testing::NotificationBus::shared(
        VELMORA_SOURCE_DIR "/tests/support/fake_notification_server.py");

    void SetUp() override {
        if (m_bus.state() == testing::NotificationBus::State::NoBusDaemon) {
            GTEST_SKIP() << m_bus.problem();
        }
        ASSERT_EQ(m_bus.state(), testing::NotificationBus::State::Running) << m_bus.problem();
        // Each test starts against a server without body-markup, whatever an earlier case set.
        ASSERT_TRUE(m_bus.set_capabilities(PLAIN_SERVER));
    }

    // Shows the toast and returns the Notify call that the server received.
    json show(plugins::notification::ToastRequest const& request, Responses& responses) {
        auto const document =
            plugins::notification::build_toast_document(request, m_service->system_major_version());
        // The app name passed here comes back as app_name in the Notify call.
        auto shown = m_service->show(document, "com.tessaly.pellamo-seat", responses.handler());
        EXPECT_TRUE(shown.has_value()) << (shown ? "" : shown.error().message);
        // Returns the next Notify call the fake server recorded, waiting up to WAIT for it.
        return m_bus.next_notification(WAIT);
    }

    // Closes the toast and waits until the back end has let go of its handler.
    void dismiss(json const& call, Responses& responses) {
        // Closes the notification by the id the server assigned, then requires the handler to be
        // released before the next case.
        m_bus.close(call.at("id").get<int>(), 2);
        EXPECT_TRUE(responses.wait_for_release());
    }

    // A fresh service for each test instance, created before SetUp runs.
    std::shared_ptr<platform::NotificationService> m_service =
        platform::create_notification_service();
};

plugins::notification::ToastRequest
request(std::optional<std::string> sound, std::vector<plugins::notification::ToastButton> buttons) {
    plugins::notification::ToastRequest result;
    result.title = "New chat";
    result.body = "A customer is waiting";
    result.sound = std::move(sound);
    result.buttons = std::move(buttons);
    return result;
}

TEST_F(LibnotifyServiceTest, ButtonsBecomeActionsAndAButtonKeyIsReported) {
    Responses responses;
    auto const call = show(request("IM", {{"accept", "Accept"}, {"later", "Later"}}), responses);
    EXPECT_EQ(call.at("app_name"), "com.tessaly.pellamo-seat");
    EXPECT_EQ(call.at("summary"), "New chat");
    EXPECT_EQ(call.at("body"), "A customer is waiting");
    // Buttons become action keys velmora-button-N in button order, each followed by its label. The
    // default action is appended after them.
    EXPECT_EQ(call.at("actions"), json({"velmora-button-0", "Accept", "velmora-button-1", "Later",
                                        "default", "default"}));
    EXPECT_EQ(call.at("hints").at("sound-name"), "message-new-instant");

    // Invoking the second button's action reports a ButtonClick carrying that button's own key,
    // "later".
    m_bus.invoke(call.at("id").get<int>(), "velmora-button-1");
    auto const got = responses.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (ToastResponse{ToastResponse::Kind::ButtonClick, "later"}));
}

TEST_F(LibnotifyServiceTest, AnEmptyIdIsShownAndClicksTheToastAndTheIdDefaultIsAButton) {
    struct Case {
        std::string key;
        ToastResponse response;
    };
    // A button with an empty key reports a plain Click, as the default action does. A button whose
    // key is "default" still reports a ButtonClick, distinct from the default action.
    std::vector<Case> const cases = {
        {"velmora-button-0", {ToastResponse::Kind::Click, {}}},
        {"velmora-button-1", {ToastResponse::Kind::ButtonClick, "default"}},
        {"default", {ToastResponse::Kind::Click, {}}},
        // Keys that no button of this toast has report nothing; the close after them does.
        {"velmora-button-2", {ToastResponse::Kind::Dismissal, {}}},
        {"", {ToastResponse::Kind::Dismissal, {}}},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.key);
        Responses responses;
        auto const call = show(request("Default", {{"", "Skip"}, {"default", "Open"}}), responses);
        EXPECT_EQ(call.at("actions"), json({"velmora-button-0", "Skip", "velmora-button-1", "Open",
                                            "default", "default"}));

        m_bus.invoke(call.at("id").get<int>(), test.key);
        // Closing after every invoke both awaits the handler release and, for keys no button has,
        // supplies the first response.
        dismiss(call, responses);
        auto const got = responses.wait_for(1);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], test.response);
    }
}

TEST_F(LibnotifyServiceTest, TheBodyIsShownLiterallyOnAServerThatReadsMarkup) {
    std::string const body = "Tom & Jerry <b>asked</b>: is 3 > 2? &lt; stays";
    struct Case {
        std::vector<std::string> capabilities;
        std::string body;
    };
    // A server that reads markup gets the body with &, < and > escaped, even an existing &lt;, so
    // the literal text is shown. A plain server gets the body unchanged.
    std::vector<Case> const cases = {
        {PLAIN_SERVER, body},
        {MARKUP_SERVER, "Tom &amp; Jerry &lt;b&gt;asked&lt;/b&gt;: is 3 &gt; 2? &amp;lt; stays"},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.capabilities.size());
        ASSERT_TRUE(m_bus.set_capabilities(test.capabilities));
        Responses responses;
        auto toast = request(std::nullopt, {});
        toast.title = "<i>New</i> & urgent";
        toast.body = body;
        auto const call = show(toast, responses);
        // The summary is never markup.
        EXPECT_EQ(call.at("summary"), "<i>New</i> & urgent");
        EXPECT_EQ(call.at("body"), test.body);
        dismiss(call, responses);
    }
}

TEST_F(LibnotifyServiceTest, SoundsTakeTheNamesOfTheFreedesktopSoundTheme) {
    struct Case {
        std::optional<std::string> sound;
        std::optional<std::string> theme_name;
    };
    // Sound names are matched by exact case: "alarm" gets no theme name while "Alarm" does.
    // Numbered variants such as Alarm10 and Call2 map to the same name as their base sound.
    std::vector<Case> const cases = {
        {"IM", "message-new-instant"},    {"SMS", "message-new-instant"},
        {"Mail", "message-new-email"},    {"Reminder", "alarm-clock-elapsed"},
        {"Alarm", "alarm-clock-elapsed"}, {"Alarm10", "alarm-clock-elapsed"},
        {"Call", "phone-incoming-call"},  {"Call2", "phone-incoming-call"},
        {"Default", std::nullopt},        {"alarm", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (auto const& test : cases) {
        SCOPED_TRACE(test.sound.value_or("(none)"));
        Responses responses;
        auto const call = show(request(test.sound, {}), responses);
        auto const& hints = call.at("hints");
        if (test.theme_name) {
            EXPECT_EQ(hints.value("sound-name", ""), *test.theme_name);
        } else {
            EXPECT_FALSE(hints.contains("sound-name"));
        }
        // Only a silent toast asks the server for silence; "Default" leaves it the server's sound.
        bool const silent = test.sound != "Default" && !test.theme_name;
        EXPECT_EQ(hints.contains("suppress-sound"), silent);
        dismiss(call, responses);
    }
}

TEST_F(LibnotifyServiceTest, DefaultActionIsAClickAndSilenceSuppressesTheSound) {
    Responses responses;
    auto const call = show(request(std::nullopt, {}), responses);
    // With no buttons, the only action is the default one.
    EXPECT_EQ(call.at("actions"), json({"default", "default"}));
    EXPECT_EQ(call.at("hints").at("suppress-sound"), true);
    EXPECT_FALSE(call.at("hints").contains("sound-name"));

    m_bus.invoke(call.at("id").get<int>(), "default");
    auto const got = responses.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, ToastResponse::Kind::Click);
}

TEST_F(LibnotifyServiceTest, ClosingIsADismissalAndReleasesTheHandler) {
    Responses responses;
    auto const call = show(request("Default", {}), responses);
    EXPECT_FALSE(call.at("hints").contains("sound-name"));
    EXPECT_FALSE(call.at("hints").contains("suppress-sound"));

    // Closing reports exactly one Dismissal. The handler release is checked only after that
    // response arrived.
    m_bus.close(call.at("id").get<int>(), 2);
    auto const got = responses.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, ToastResponse::Kind::Dismissal);
    EXPECT_TRUE(responses.wait_for_release());
}

} // namespace
} // namespace velmora

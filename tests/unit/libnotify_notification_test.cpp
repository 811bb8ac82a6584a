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

constexpr auto WAIT = std::chrono::seconds(10);

// Collects what one toast reports, and notices when the back end lets go of the handler.
class Responses {
  public:
    platform::ToastResponseHandler handler() {
        auto released = std::shared_ptr<void>(nullptr, [this](void*) { mark_released(); });
        return [this, released](ToastResponse response) {
            std::scoped_lock const guard(m_lock);
            m_responses.push_back(std::move(response));
            m_changed.notify_all();
        };
    }

    std::vector<ToastResponse> wait_for(std::size_t count) {
        std::unique_lock guard(m_lock);
        m_changed.wait_for(guard, WAIT, [&] { return m_responses.size() >= count; });
        return m_responses;
    }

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
    testing::NotificationBus& m_bus = testing::NotificationBus::shared(
        VELMORA_SOURCE_DIR "/tests/support/fake_notification_server.py");

    void SetUp() override {
        if (m_bus.state() == testing::NotificationBus::State::NoBusDaemon) {
            GTEST_SKIP() << m_bus.problem();
        }
        ASSERT_EQ(m_bus.state(), testing::NotificationBus::State::Running) << m_bus.problem();
    }

    // Shows the toast and returns the Notify call that the server received.
    json show(plugins::notification::ToastRequest const& request, Responses& responses) {
        auto const document =
            plugins::notification::build_toast_document(request, m_service->system_major_version());
        auto shown = m_service->show(document, "com.tessaly.pellamo-seat", responses.handler());
        EXPECT_TRUE(shown.has_value()) << (shown ? "" : shown.error().message);
        return m_bus.next_notification(WAIT);
    }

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
    EXPECT_EQ(call.at("actions"),
              json({"accept", "Accept", "later", "Later", "default", "default"}));
    EXPECT_EQ(call.at("hints").at("sound-name"), "ms-winsoundevent:Notification.IM");

    m_bus.invoke(call.at("id").get<int>(), "later");
    auto const got = responses.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (ToastResponse{ToastResponse::Kind::ButtonClick, "later"}));
}

TEST_F(LibnotifyServiceTest, DefaultActionIsAClickAndSilenceSuppressesTheSound) {
    Responses responses;
    auto const call = show(request(std::nullopt, {}), responses);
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

    m_bus.close(call.at("id").get<int>(), 2);
    auto const got = responses.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, ToastResponse::Kind::Dismissal);
    EXPECT_TRUE(responses.wait_for_release());
}

} // namespace
} // namespace velmora

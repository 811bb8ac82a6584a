// A page of local origin in window "main" drives the notification plugin through the bridge as the
// shell wires it: posted messages, the dispatcher with the compiled-in permission authority, page
// channels, the task pool and the libnotify back end, against the fake notification server on a
// private session bus. The shell itself never shows such a page, so this is where its path runs.

#include "bridge/dispatcher.h"
#include "bridge/page_channel.h"
#include "bridge/transports.h"
#include "config/compiled_app.h"
#include "config/names.h"
#include "platform/notifications.h"
#include "platform/system.h"
#include "plugins/notification/notification_plugin.h"
#include "runtime/task_pool.h"

#include "support/fake_page_scripts.h"
#include "support/no_desktop.h"
#include "support/notification_bus.h"
#include "support/windowless_app_context.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

namespace velmora {
namespace {

using nlohmann::json;
using testing::NotificationBus;

constexpr auto WAIT = std::chrono::seconds(10);
constexpr char KEY[] = "0123456789abcdefghij";
constexpr char LOCAL_PAGE[] = "velmora://localhost/index.html";
constexpr char WEBVIEW[] = "main";
constexpr std::uint32_t CHANNEL = 7;
constexpr std::uint32_t OTHER_CHANNEL = 8;

bool wait_until(std::function<bool()> const& done) {
    auto const deadline = std::chrono::steady_clock::now() + WAIT;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The threads that wait for a toast's response carry this name while they run.
std::size_t running_toast_waiters() {
    std::size_t count = 0;
    std::error_code error;
    for (auto const& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "notification") {
            ++count;
        }
    }
    return count;
}

// The runtime's side of what the plugin reaches: the compiled description, a task pool, and the
// bridge's page channels into the recorded pages.
class BridgedAppContext final : public testing::WindowlessAppContext {
public:
    BridgedAppContext(config::CompiledApp const& compiled, bridge::PageScripts& pages,
                      bridge::ChannelDataStore& store)
        : m_compiled(compiled), m_pages(pages), m_store(store) {}

    config::AppDescription const& description() const override { return m_compiled.description; }
    config::PackageDetails const& package() const override { return m_compiled.package; }
    void spawn(std::function<void()> task) override { m_pool.spawn(std::move(task)); }
    Result<std::shared_ptr<runtime::Channel>> channel(json const& value,
                                                      std::string const& webview_label) override {
        return bridge::read_channel_argument(value, webview_label, m_pages, m_store);
    }
    runtime::DesktopServices& desktop() override { return m_desktop; }

private:
    config::CompiledApp const& m_compiled;
    bridge::PageScripts& m_pages;
    bridge::ChannelDataStore& m_store;
    runtime::TaskPool m_pool{2};
    testing::NoDesktop m_desktop;
};

class LocalPageNotifications : public ::testing::Test {
protected:
    NotificationBus& m_bus =
        NotificationBus::shared(VELMORA_SOURCE_DIR "/tests/support/fake_notification_server.py");

    void SetUp() override {
        if (m_bus.state() == NotificationBus::State::NoBusDaemon) {
            GTEST_SKIP() << m_bus.problem();
        }
        ASSERT_EQ(m_bus.state(), NotificationBus::State::Running) << m_bus.problem();
        // As desktop servers such as GNOME Shell's do: the body is read as markup.
        ASSERT_TRUE(m_bus.set_capabilities({"actions", "body", "body-markup", "sound"}));
        ASSERT_TRUE(m_plugin.initialize(m_context).has_value());
    }

    // Dismisses what is still shown, so that no waiting thread outlives the pages it sends to.
    void TearDown() override {
        for (int const id : m_shown) {
            m_bus.close(id, 2);
        }
        EXPECT_TRUE(wait_until([] { return running_toast_waiters() == 0; }));
    }

    // Posts the call as the page does and returns its answer: the callback's argument, or the
    // error callback's prefixed by "error: ".
    std::string call(std::string const& command, json payload) {
        std::uint32_t const callback = m_next_callback;
        std::uint32_t const error = callback + 1;
        m_next_callback += 2;
        json const message = {
            {"cmd", command},
            {"callback", callback},
            {"error", error},
            {"payload", std::move(payload)},
            {"options", {{"headers", json::object()}, {"customProtocolIpcBlocked", false}}},
            {names::INVOKE_KEY_FIELD, KEY}};
        bridge::handle_posted_message(message.dump(), LOCAL_PAGE, {WEBVIEW, WEBVIEW}, m_dispatcher,
                                      m_pages, m_store);
        std::optional<std::string> answer;
        wait_until([&] {
            if (auto const ok = callback_arguments(callback); !ok.empty()) {
                answer = ok.front().dump();
            } else if (auto const failed = callback_arguments(error); !failed.empty()) {
                answer = "error: " + failed.front().dump();
            }
            return answer.has_value();
        });
        return answer.value_or("no answer");
    }

    // The arguments of the page callbacks with this id that the bridge ran, in order.
    std::vector<json> callback_arguments(std::uint32_t id) const {
        std::string const prefix = std::string("window.") + names::BRIDGE_INTERNALS +
                                   ".runCallback(" + std::to_string(id) + ", ";
        std::vector<json> arguments;
        for (auto const& script : m_pages.scripts_in(WEBVIEW)) {
            if (script.starts_with(prefix) && script.ends_with(")")) {
                auto const text = script.substr(prefix.size(), script.size() - prefix.size() - 1);
                arguments.push_back(json::parse(text, nullptr, false));
            }
        }
        return arguments;
    }

    void listen(std::uint32_t channel) {
        ASSERT_EQ(call("plugin:notification|register_listener",
                       {{"event", "actionPerformed"},
                        {"handler",
                         std::string(names::CHANNEL_ARGUMENT_PREFIX) + std::to_string(channel)}}),
                  "null");
    }

    // Notifies and returns the Notify call that reached the server.
    json notify(json options) {
        EXPECT_EQ(call("plugin:notification|notify", {{"options", std::move(options)}}), "null");
        auto shown = m_bus.next_notification(WAIT);
        EXPECT_TRUE(shown.is_object()) << "the server received no notification";
        if (shown.is_object()) {
            m_shown.push_back(shown.at("id").get<int>());
        }
        return shown;
    }

    // Waits until the channel has carried this many messages; returns what it carried.
    std::vector<json> channel_messages(std::uint32_t channel, std::size_t count) const {
        wait_until([&] { return callback_arguments(channel).size() >= count; });
        return callback_arguments(channel);
    }

    config::CompiledApp m_compiled = config::build_compiled_app(config::make_asset_table());
    testing::FakePageScripts m_pages{WEBVIEW};
    bridge::ChannelDataStore m_store;
    plugins::notification::NotificationPlugin m_plugin{platform::create_notification_service()};
    // After the plugin: its pool's tasks call the plugin, so the pool ends first.
    BridgedAppContext m_context{m_compiled, m_pages, m_store};
    bridge::Dispatcher m_dispatcher{
        KEY,
        *config::Url::parse(platform::local_origin()),
        [this](std::string const& command, bridge::CallSite const& site, bridge::OriginKind origin,
               config::Url const& page_url) {
            config::CallOrigin call_origin = config::LocalOrigin{};
            if (origin == bridge::OriginKind::Remote) {
                call_origin = config::RemoteOrigin{page_url};
            }
            auto const access = m_compiled.permissions->resolve_command_access(
                command, site.window_label, site.webview_label, call_origin);
            return bridge::AccessDecision{.admitted = access.grants.has_value(),
                                          .app_manifest_flag = access.app_manifest_flag};
        },
        {&m_plugin}};
    std::uint32_t m_next_callback = 1001;
    std::vector<int> m_shown;
};

json chat_type() {
    return json::parse(R"([{"id": "chat", "actions": [
        {"id": "accept", "title": "Accept"}, {"id": "later", "title": "Later"}]}])");
}

// Buttons whose ids the server must not see: one empty, one that is its own key for the toast.
json odd_ids_type() {
    return json::parse(R"([{"id": "odd", "actions": [
        {"id": "", "title": "Skip"}, {"id": "default", "title": "Open"}]}])");
}

TEST_F(LocalPageNotifications, ButtonsReachTheServerAndEachClickReachesTheChannel) {
    ASSERT_EQ(call("plugin:notification|register_action_types", {{"types", chat_type()}}), "null");
    listen(CHANNEL);

    // The button's id for a button, "tap" for the toast itself; each on the next index.
    struct Case {
        std::string key;
        std::string action_id;
    };
    std::vector<Case> const cases = {{"velmora-button-1", "later"}, {"default", "tap"}};
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(cases[index].key);
        auto const shown = notify(
            {{"id", 5}, {"title", "New chat"}, {"body", "A customer"}, {"actionTypeId", "chat"}});
        ASSERT_TRUE(shown.is_object());
        EXPECT_EQ(shown.at("app_name"), "com.tessaly.pellamo-seat");
        EXPECT_EQ(shown.at("summary"), "New chat");
        EXPECT_EQ(shown.at("body"), "A customer");
        EXPECT_EQ(shown.at("actions"), json({"velmora-button-0", "Accept", "velmora-button-1",
                                             "Later", "default", "default"}));

        m_bus.invoke(shown.at("id").get<int>(), cases[index].key);
        auto const messages = channel_messages(CHANNEL, index + 1);
        ASSERT_EQ(messages.size(), index + 1);
        auto const& message = messages[index];
        EXPECT_EQ(message.at("index"), index);
        EXPECT_EQ(message.size(), 2u);
        auto const& payload = message.at("message");
        EXPECT_EQ(payload.at("actionId"), cases[index].action_id);
        EXPECT_TRUE(payload.at("inputValue").is_null());
        EXPECT_EQ(payload.at("notification").size(), 23u);
        EXPECT_EQ(payload.at("notification").at("id"), 5);
        EXPECT_EQ(payload.at("notification").at("title"), "New chat");
        EXPECT_EQ(payload.at("notification").at("actionTypeId"), "chat");
    }
}

TEST_F(LocalPageNotifications, TextIsShownLiterallyAndOddButtonIdsReportAsAPageExpects) {
    ASSERT_EQ(call("plugin:notification|register_action_types", {{"types", odd_ids_type()}}),
              "null");
    listen(CHANNEL);

    // The empty id is a click on the toast, as on Windows; "default" is the button's own id.
    struct Case {
        std::string key;
        std::string action_id;
    };
    std::vector<Case> const cases = {{"velmora-button-0", "tap"}, {"velmora-button-1", "default"}};
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(cases[index].key);
        auto const shown = notify({{"title", "<b>Ticket</b> #4"},
                                   {"body", "Q&A: <script>x</script> 1 < 2"},
                                   {"actionTypeId", "odd"}});
        ASSERT_TRUE(shown.is_object());
        EXPECT_EQ(shown.at("summary"), "<b>Ticket</b> #4");
        EXPECT_EQ(shown.at("body"), "Q&amp;A: &lt;script&gt;x&lt;/script&gt; 1 &lt; 2");
        EXPECT_EQ(shown.at("actions"), json({"velmora-button-0", "Skip", "velmora-button-1", "Open",
                                             "default", "default"}));

        m_bus.invoke(shown.at("id").get<int>(), cases[index].key);
        auto const messages = channel_messages(CHANNEL, index + 1);
        ASSERT_EQ(messages.size(), index + 1);
        auto const& payload = messages[index].at("message");
        EXPECT_EQ(payload.at("actionId"), cases[index].action_id);
        // The page gets its own text back, unescaped.
        EXPECT_EQ(payload.at("notification").at("body"), "Q&A: <script>x</script> 1 < 2");
    }
}

TEST_F(LocalPageNotifications, ClosingTheToastSendsNothingAndEndsTheWait) {
    listen(CHANNEL);
    auto const shown = notify({{"title", "Closed"}});
    ASSERT_TRUE(shown.is_object());
    EXPECT_EQ(shown.at("actions"), json({"default", "default"}));
    ASSERT_EQ(running_toast_waiters(), 1u);

    m_bus.close(shown.at("id").get<int>(), 2);
    // The waiter sends whatever it sends before it ends.
    ASSERT_TRUE(wait_until([] { return running_toast_waiters() == 0; }));
    EXPECT_TRUE(callback_arguments(CHANNEL).empty());
}

TEST_F(LocalPageNotifications, EveryListenerReceivesUntilItIsRemoved) {
    listen(CHANNEL);
    listen(OTHER_CHANNEL);
    auto const first = notify({{"title", "First"}});
    ASSERT_TRUE(first.is_object());
    m_bus.invoke(first.at("id").get<int>(), "default");
    auto const on_channel = channel_messages(CHANNEL, 1);
    auto const on_other = channel_messages(OTHER_CHANNEL, 1);
    ASSERT_EQ(on_channel.size(), 1u);
    ASSERT_EQ(on_other.size(), 1u);
    EXPECT_EQ(on_channel[0], on_other[0]);
    EXPECT_EQ(on_channel[0].at("message").at("notification").at("title"), "First");

    ASSERT_EQ(call("plugin:notification|remove_listener",
                   {{"event", "actionPerformed"}, {"channelId", CHANNEL}}),
              "null");
    auto const second = notify({{"title", "Second"}});
    ASSERT_TRUE(second.is_object());
    m_bus.invoke(second.at("id").get<int>(), "default");
    auto const later_on_other = channel_messages(OTHER_CHANNEL, 2);
    ASSERT_EQ(later_on_other.size(), 2u);
    EXPECT_EQ(later_on_other[1].at("index"), 1);
    EXPECT_EQ(later_on_other[1].at("message").at("notification").at("title"), "Second");
    ASSERT_TRUE(wait_until([] { return running_toast_waiters() == 0; }));
    EXPECT_EQ(callback_arguments(CHANNEL).size(), 1u);
}

} // namespace
} // namespace velmora

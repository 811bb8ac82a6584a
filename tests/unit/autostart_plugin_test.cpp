/*
 * Tests the autostart plugin, built with a path lookup that returns a fixed executable path and a
 * store factory that records the login entry it is asked for. The factory hands the plugin a
 * forwarder to a fake that the fixture also holds, so a test can set the fake's answers and read
 * its calls after the plugin owns its store. The app context queues tasks, so answers arrive only
 * once a test runs them. call() dispatches one command and returns whether the plugin took it,
 * along with the responder that collects its answers.
 */
#include "plugins/autostart/autostart_plugin.h"

#include "support/fake_login_items.h"
#include "support/queued_app_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace velmora::plugins::autostart {
namespace {

using runtime::JsonText;

class AutostartPluginTest : public ::testing::Test {
protected:
    // The first argument is left empty. The path lookup always succeeds. The factory stores its
    // entry in made_for and returns a forwarder over store.
    AutostartPluginTest()
        : plugin(
              {}, [] { return Result<std::string>("/opt/velmora/pellamo-seat"); },
              [this](platform::StartAtLoginEntry entry) {
                  made_for = entry;
                  // The plugin owns only the forwarder; the fake stays alive and visible to the
                  // test through the fixture's shared pointer.
                  return std::unique_ptr<platform::LoginItems>(
                      std::make_unique<ForwardingStore>(store));
              }) {}

    // Hands the calls to the fake the test keeps.
    struct ForwardingStore final : platform::LoginItems {
        explicit ForwardingStore(std::shared_ptr<testing::FakeLoginItems> target)
            : m_target(std::move(target)) {}
        Result<void> enable() override { return m_target->enable(); }
        Result<void> disable() override { return m_target->disable(); }
        Result<bool> is_enabled() override { return m_target->is_enabled(); }
        // Shared ownership keeps the fake alive for as long as either the fixture or the plugin's
        // store holds it.
        std::shared_ptr<testing::FakeLoginItems> m_target;
    };

    // Dispatches one call; returns whether the plugin took it and the responder it was given.
    std::pair<bool, std::shared_ptr<testing::RecordingResponder>> call(std::string command) {
        // Each call gets a fresh responder, so its answers can be checked on their own after the
        // queued task has run.
        auto responder = std::make_shared<testing::RecordingResponder>();
        // No test checks the body; both labels name the main window and webview.
        runtime::Invocation invocation{.command = std::move(command),
                                       .body = nlohmann::json{{"ignored", true}},
                                       .headers = {},
                                       .window_label = "main",
                                       .webview_label = "main",
                                       .responder = responder};
        bool const handled = plugin.handle(invocation);
        return {handled, responder};
    }

    // Declared before plugin, so the fake exists by the time the factory lambda reads it.
    std::shared_ptr<testing::FakeLoginItems> store = std::make_shared<testing::FakeLoginItems>();
    // Stays empty until the plugin asks the factory for a store.
    std::optional<platform::StartAtLoginEntry> made_for;
    testing::QueuedAppContext app;
    // Declared last, so store and made_for are built before the plugin that captures this.
    AutostartPlugin plugin;
};

TEST_F(AutostartPluginTest, InitialisationNamesTheEntryAfterThePackageAndTheExecutable) {
    EXPECT_EQ(plugin.name(), "autostart");

    // made_for is only checked after initialize, which is where the entry is built from the
    // package name and the looked-up path.
    ASSERT_TRUE(plugin.initialize(app));

    ASSERT_TRUE(made_for);
    // The expected entry holds the display name, the stubbed path and an empty third field.
    EXPECT_EQ(*made_for,
              (platform::StartAtLoginEntry{"Velmora坐席工作台", "/opt/velmora/pellamo-seat", {}}));
}

// This test builds its own plugin because it needs a path lookup that fails.
TEST(AutostartPlugin, InitialisationFailsWhenTheExecutablePathIsUnknown) {
    bool store_made = false;
    AutostartPlugin plugin(
        {},
        [] { return Result<std::string>(make_error("No such file or directory (os error 2)")); },
        [&](platform::StartAtLoginEntry) {
            store_made = true;
            return std::unique_ptr<platform::LoginItems>();
        });
    testing::QueuedAppContext app;

    auto const result = plugin.initialize(app);

    // The lookup's error text passes through unchanged.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "No such file or directory (os error 2)");
    // A failed lookup stops initialisation before the factory is called, so no store is made.
    EXPECT_FALSE(store_made);
}

TEST_F(AutostartPluginTest, AnswersEachCommandFromASpawnedTask) {
    ASSERT_TRUE(plugin.initialize(app));
    // A true answer makes the is_enabled reply tell apart from the null that enable and disable
    // give.
    store->is_enabled_answer = true;
    struct Case {
        char const* command;
        std::string answer;
    };
    Case const cases[] = {{"enable", "null"}, {"disable", "null"}, {"is_enabled", "true"}};
    for (auto const& test : cases) {
        SCOPED_TRACE(test.command);
        auto const [handled, responder] = call(test.command);

        ASSERT_TRUE(handled);
        // Nothing is answered while handle runs; the work waits in the queue.
        EXPECT_TRUE(responder->answers().empty()) << "answered before the task ran";
        // Each command queues exactly one task.
        ASSERT_EQ(app.pending_tasks(), 1u);
        app.run_tasks();

        ASSERT_EQ(responder->answers().size(), 1u);
        EXPECT_EQ(responder->answers()[0], runtime::InvokeAnswer(JsonText{test.answer}));
    }
    // The fake saw each command once, in the order the cases ran.
    EXPECT_THAT(store->calls(), ::testing::ElementsAre("enable", "disable", "is_enabled"));
}

TEST_F(AutostartPluginTest, AnswersAStoreFailureWithItsText) {
    ASSERT_TRUE(plugin.initialize(app));
    store->enable_answer = make_error("Access is denied. (os error -2147024891)");
    store->is_enabled_answer = make_error("The data is invalid. (os error -2147024883)");

    // Both calls are queued before a single run_tasks, so this also checks that each responder
    // gets only its own error.
    auto const [enable_handled, enable] = call("enable");
    auto const [query_handled, query] = call("is_enabled");
    app.run_tasks();

    ASSERT_EQ(enable->answers().size(), 1u);
    // A store failure becomes an error answer carrying the failure's text unchanged.
    EXPECT_EQ(enable->answers()[0],
              runtime::error_answer("Access is denied. (os error -2147024891)"));
    ASSERT_EQ(query->answers().size(), 1u);
    EXPECT_EQ(query->answers()[0],
              runtime::error_answer("The data is invalid. (os error -2147024883)"));
}

TEST_F(AutostartPluginTest, LeavesEveryOtherCommandUnhandledAndUnanswered) {
    ASSERT_TRUE(plugin.initialize(app));
    // Matching is exact and case-sensitive. Trailing spaces, other separators, other words and
    // even the fully prefixed form are all refused.
    for (auto const* command : {"", "isEnabled", "Enable", "enable ", "is-enabled", "toggle",
                                "plugin:autostart|enable"}) {
        SCOPED_TRACE(command);
        auto const [handled, responder] = call(command);

        EXPECT_FALSE(handled);
        // A refused command queues nothing and leaves its responder silent.
        EXPECT_EQ(app.pending_tasks(), 0u);
        EXPECT_TRUE(responder->answers().empty());
    }
    // No command here touched the store.
    EXPECT_TRUE(store->calls().empty());
}

} // namespace
} // namespace velmora::plugins::autostart

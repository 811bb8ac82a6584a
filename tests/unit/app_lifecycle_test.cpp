/*
 * Tests how the runtime builds an app, runs its ready step and exits, against a fake desktop
 * through the app fixture. The build tests check the order in which plugins are initialised and
 * how a failure stops the build. The ready-step tests read the fake desktop's log for the order of
 * window creation, asset preparation, the setup hook and plugin reports. Setup failures write a
 * report to stderr and throw FatalStop. Exits and window operations requested from another thread
 * go through the fake loop's queue, and the task pool must run tasks off the calling thread.
 */
#include "bridge/bridge_host.h"
#include "config/fatal.h"
#include "plugins/core/core_plugins.h"
#include "runtime/task_pool.h"
#include "support/app_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace velmora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Records its initialisation in a shared log and fails when told to.
class LoggingPlugin final : public runtime::Plugin {
public:
    // log is held by reference and must outlive the plugin; fails makes initialize return an
    // error.
    LoggingPlugin(std::string name, std::vector<std::string>& log, bool fails = false)
        : m_name(std::move(name)), m_log(log), m_fails(fails) {}
    std::string_view name() const override { return m_name; }
    Result<void> initialize(runtime::AppContext&) override {
        // Logged before any failure, so the log also names the plugin that fails.
        m_log.push_back(m_name);
        return m_fails ? make_error("boom") : Result<void>{};
    }
    // Claims only the command "known".
    bool handle(runtime::Invocation& call) override { return call.command == "known"; }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    bool m_fails;
};

TEST(Build, InitialisesTheRuntimePluginsAsAppendedThenTheRegisteredOnesInOrder) {
    std::vector<std::string> initialised;
    AppFixture fixture;
    auto builder = test_builder();
    bridge::BridgeHost bridge;
    builder.plugin(std::make_unique<LoggingPlugin>("notification", initialised))
        .plugin(std::make_unique<LoggingPlugin>("autostart", initialised))
        .core_plugins(plugins::make_core_plugins(bridge.events(), bridge.channels()));
    fixture.build(std::move(builder));
    // Only the two added plugins write to the log, and building made just the event loop on the
    // desktop.
    EXPECT_THAT(initialised, ElementsAre("notification", "autostart"));
    EXPECT_EQ(fixture.desktop.log, std::vector<std::string>{"create_event_loop"});

    std::vector<std::string_view> names;
    for (auto const* plugin : fixture.app->plugins()) {
        names.push_back(plugin->name());
    }
    // Plugins added with plugin() come first, in the order given, and the core plugins follow
    // them.
    EXPECT_THAT(names,
                ElementsAre("notification", "autostart", "path", "event", "window", "webview",
                            "app", "resources", "image", "menu", "tray", "__VELMORA_CHANNEL__"));
}

TEST(Build, APluginThatFailsToStartEndsTheBuildNamingIt) {
    std::vector<std::string> initialised;
    FakeDesktop desktop;
    auto builder = test_builder();
    builder.plugin(std::make_unique<LoggingPlugin>("notification", initialised, true))
        .plugin(std::make_unique<LoggingPlugin>("autostart", initialised));
    // Built directly instead of through the fixture, so that the failed Result can be read.
    auto built = std::move(builder).build(fake_compiled_app(desktop), desktop.backend());
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message, "failed to initialize plugin `notification`: boom");
    // autostart is missing because initialisation stops at the first plugin that fails.
    EXPECT_THAT(initialised, ElementsAre("notification"));
}

TEST(Build, FailsWhenTheEventLoopCannotBeMade) {
    FakeDesktop desktop;
    desktop.fail_event_loop = "no display";
    auto built = test_builder().build(fake_compiled_app(desktop), desktop.backend());
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message, "no display");
}

TEST(ReadyStep, CreatesTheWindowThenPreparesAssetsThenRunsTheHookOnce) {
    AppFixture fixture;
    int hook_runs = 0;
    auto builder = test_builder();
    builder.setup([&](runtime::App& app) -> Result<void> {
        ++hook_runs;
        fixture.desktop.log.push_back("setup");
        // The hook runs only after the main window exists.
        EXPECT_TRUE(app.window("main"));
        return {};
    });
    fixture.build(std::move(builder));
    // Drops the build's entries, so the log holds only what ready does.
    fixture.desktop.log.clear();
    fixture.app->ready();
    EXPECT_THAT(fixture.desktop.log, ElementsAre("create_window", "create_web_view", "show",
                                                 "focus", "prepare_assets", "setup"));
    EXPECT_EQ(hook_runs, 1);
}

TEST(ReadyStep, TheWindowGetsItsPlacementDataFolderScriptsAndAddress) {
    AppFixture fixture;
    // Scale factor 1.5 on a monitor area of 2880 by 1620.
    fixture.desktop.monitor = {1.5, {0, 0, 2880, 1620}};
    fixture.build(test_builder());
    fixture.app->ready();
    auto const& window = fixture.main_window();
    EXPECT_EQ(window.options.title, "Velmora 坐席工作台");
    // The logical 1280 by 860 times 1.5 gives 1920 by 1290; the minimum of 960 by 640 gives 1440
    // by 960.
    EXPECT_EQ(window.options.inner_size, (platform::PixelSize{1920, 1290}));
    EXPECT_EQ(window.options.min_inner_size, (platform::PixelSize{1440, 960}));
    // Centred: (2880 - 1920) / 2 = 480 and (1620 - 1290) / 2 = 165.
    EXPECT_EQ(window.options.outer, (platform::PixelRect{480, 165, 1920, 1290}));

    auto const& web_view = *fixture.desktop.web_views.at(0);
    // The data folder is the data home joined with the app identifier, and ready creates it.
    auto const folder = fixture.data_home.path() / "com.tessaly.pellamo-seat";
    EXPECT_EQ(web_view.options.data_folder, folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The page is index.html, served through the app's own scheme.
    EXPECT_EQ(web_view.options.url, "velmora://localhost/index.html");
    ASSERT_EQ(web_view.options.startup_scripts.size(), 1u);
    EXPECT_EQ(web_view.options.startup_scripts[0].text, "bridge();");
    EXPECT_EQ(web_view.options.startup_scripts[0].frames, platform::InjectInto::MainFrame);
}

TEST(ReadyStep, CreatesMissingParentsOfTheDataFolder) {
    AppFixture fixture;
    // Two missing levels under the data home, both of which ready must create.
    fixture.desktop.data_home = fixture.data_home.path() / "a" / "b";
    fixture.build(test_builder());
    fixture.app->ready();
    EXPECT_TRUE(
        std::filesystem::is_directory(fixture.desktop.data_home / "com.tessaly.pellamo-seat"));
}

TEST(ReadyStep, AWindowThatCannotBeMadeIsAFatalSetupFailureAndNoHookRuns) {
    struct Case {
        char const* name;
        void (*arrange)(AppFixture&);
        char const* message;
    };
    Case const cases[] = {
        {"data folder cannot be created",
         [](AppFixture& f) {
             // A file where a parent folder must go fails for every user, root included.
             f.desktop.data_home = f.data_home.path() / "file";
             std::ofstream(f.desktop.data_home) << "x";
         },
         "Failed to setup app: failed to create the web view data folder "},
        {"no data home", [](AppFixture& f) { f.desktop.fail_data_home = "no home"; },
         "Failed to setup app: no home"},
        {"web view", [](AppFixture& f) { f.desktop.fail_web_view = "no engine"; },
         "Failed to setup app: no engine"},
        {"window", [](AppFixture& f) { f.desktop.fail_window = "no window"; },
         "Failed to setup app: no window"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture fixture;
        bool hook_ran = false;
        auto builder = test_builder();
        builder.setup([&](runtime::App&) -> Result<void> {
            hook_ran = true;
            return {};
        });
        fixture.build(std::move(builder));
        c.arrange(fixture);
        ::testing::internal::CaptureStderr();
        // ready writes the report to stderr and then throws FatalStop, so the test can carry on.
        EXPECT_THROW(fixture.app->ready(), config::FatalStop);
        auto const report = ::testing::internal::GetCapturedStderr();
        // The report begins by naming the thread and the source file that failed.
        EXPECT_THAT(report, StartsWith("thread 'main' failed at src/runtime/application.cpp:"));
        EXPECT_THAT(report, HasSubstr(c.message));
        EXPECT_FALSE(hook_ran);
        // No window is left on the fake desktop after any of these failures.
        EXPECT_TRUE(fixture.desktop.windows.empty());
    }
}

TEST(ReadyStep, AnErrorOfTheHookIsAFatalSetupFailure) {
    AppFixture fixture;
    auto builder = test_builder();
    builder.setup([](runtime::App&) -> Result<void> { return make_error("inner"); });
    fixture.build(std::move(builder));
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(fixture.app->ready(), config::FatalStop);
    // The hook's error is wrapped twice, once by the setup hook prefix and once by the setup
    // failure prefix.
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("\nFailed to setup app: error encountered during setup hook: inner\n"));
}

// Writes the loop's reports to the error stream, where a test of the ending process sees them.
class ReportedPlugin final : public runtime::Plugin {
public:
    explicit ReportedPlugin(FakeDesktop& desktop) : m_desktop(desktop) {}
    std::string_view name() const override { return "reported"; }
    bool handle(runtime::Invocation&) override { return false; }
    void on_ready() override {
        m_desktop.log.push_back("ready report");
        std::fputs("ready report\n", stderr);
    }
    void on_exit(int code) override {
        // windows.at(0) relies on the ready step having made a window before the exit report.
        std::fprintf(stderr, "exit report %d, windows visible: %d\n", code,
                     m_desktop.windows.at(0)->visible ? 1 : 0);
    }

private:
    FakeDesktop& m_desktop;
};

TEST(ReadyStep, ThePluginsGetTheReadyReportAfterTheSetupHook) {
    AppFixture fixture;
    auto builder = test_builder();
    builder.plugin(std::make_unique<ReportedPlugin>(fixture.desktop)).setup([&](runtime::App&) {
        fixture.desktop.log.push_back("setup");
        return Result<void>{};
    });
    fixture.build(std::move(builder));
    fixture.desktop.log.clear();
    ::testing::internal::CaptureStderr();
    fixture.app->ready();
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_THAT(fixture.desktop.log,
                ElementsAre("create_window", "create_web_view", "show", "focus", "prepare_assets",
                            "setup", "ready report"));
}

TEST(Exit, ThePluginsGetTheExitReportBeforeTheCleanUpAndTheProcessEndsWithTheCode) {
    // The block runs in a child process. Its stderr must show the ready report and then the exit
    // report with code 7 while the window is still visible, which shows that on_exit comes before
    // clean-up.
    EXPECT_EXIT(
        {
            AppFixture fixture;
            auto builder = test_builder();
            builder.plugin(std::make_unique<ReportedPlugin>(fixture.desktop))
                .setup([](runtime::App& app) { return runtime::request_exit(app, 7); });
            fixture.build(std::move(builder));
            fixture.app->run();
        },
        ::testing::ExitedWithCode(7), "ready report\nexit report 7, windows visible: 1\n");
}

TEST(Exit, RequestExitIsQueuedAndFailsOnceTheLoopIsGone) {
    AppFixture fixture;
    fixture.build(test_builder());
    // The request succeeds by queuing; the exit code is set only when the loop runs its queue.
    ASSERT_TRUE(runtime::request_exit(*fixture.app, 3));
    EXPECT_FALSE(fixture.desktop.exit_code);
    fixture.desktop.loop->run_queued();
    EXPECT_EQ(fixture.desktop.exit_code, 3);
    fixture.desktop.loop_gone = true;
    // With the loop gone, the request fails instead of being queued.
    EXPECT_FALSE(runtime::request_exit(*fixture.app, 0));
}

TEST(WindowOperations, FromAnotherThreadTheyAreQueuedToTheLoop) {
    AppFixture fixture;
    fixture.build(test_builder());
    fixture.app->ready();
    auto window = fixture.app->window("main");
    fixture.desktop.log.clear();
    // The call is treated as coming from another thread, so hide is queued instead of done at
    // once.
    fixture.desktop.on_loop_thread = false;
    ASSERT_TRUE(runtime::hide_window(*window));
    EXPECT_TRUE(fixture.desktop.log.empty());
    fixture.desktop.loop->run_queued();
    EXPECT_EQ(fixture.desktop.log, std::vector<std::string>{"hide"});
    fixture.desktop.loop_gone = true;
    // Once the loop is gone, the operation cannot be queued and show fails.
    EXPECT_FALSE(runtime::show_window(*window));
}

TEST(AppContext, ChannelsAreRefusedUntilTheBridgeCarriesThem) {
    AppFixture fixture;
    fixture.build(test_builder());
    auto channel = fixture.app->channel("nope", "main");
    ASSERT_FALSE(channel);
    // The value is shown as JSON text, quotes included.
    EXPECT_EQ(channel.error().message,
              "invalid channel value `\"nope\"`, expected a string in the `__CHANNEL__:ID` format");
}

TEST(TaskPool, RunsEveryTaskOnAWorkerThread) {
    std::atomic<int> done = 0;
    std::atomic<bool> off_thread = true;
    auto const caller = std::this_thread::get_id();
    {
        // Three worker threads share the 50 tasks.
        runtime::TaskPool pool(3);
        for (int i = 0; i < 50; ++i) {
            pool.spawn([&] {
                if (std::this_thread::get_id() == caller) {
                    off_thread = false;
                }
                ++done;
            });
        }
        // Waits at most about a second, 500 sleeps of 2 ms, and the pool is destroyed at the
        // closing brace.
        for (int i = 0; i < 500 && done < 50; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Checked only after the pool's scope has ended.
    EXPECT_EQ(done, 50);
    EXPECT_TRUE(off_thread);
}

} // namespace
} // namespace velmora::testing

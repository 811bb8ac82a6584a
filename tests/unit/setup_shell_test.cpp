/*
 * Tests setup_shell against a fake desktop whose log records each platform call in order. The
 * fixture builds an app with the window-event handler, marks it ready and clears the log, so each
 * test sees only the calls that setup_shell makes. These build a menu with show and quit items,
 * then a tray icon given an image, tooltip and menu, then queue a close listener on the event
 * loop. Failure cases check that the first failing step's error comes back with no tray icon left
 * behind. A missing default icon or main window raises FatalStop and writes a fixed report to
 * stderr.
 */
#include "config/fatal.h"
#include "shell/close_handling.h"
#include "shell/setup.h"
#include "support/app_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Windows exist, as they do when the hook runs; the hook itself is called by the test.
struct SetupShell : ::testing::Test {
    // Every test starts from the default compiled app; tests that need a different app build their
    // own AppFixture instead.
    void SetUp() override { prepare(fake_compiled_app(fixture.desktop)); }

    void prepare(config::CompiledApp compiled) {
        auto builder = test_builder();
        builder.on_window_event(shell::handle_window_event);
        fixture.build(std::move(builder), std::move(compiled));
        fixture.app->ready();
        // Clearing after ready drops the window-creation calls, so logs start with setup_shell's
        // first call.
        fixture.desktop.log.clear();
    }

    AppFixture fixture;
};

TEST_F(SetupShell, BuildsMenuAndTrayIconInOrderThenAttachesTheCloseListener) {
    ASSERT_TRUE(shell::setup_shell(*fixture.app));
    EXPECT_THAT(fixture.desktop.log,
                ElementsAre("create_menu", "append show", "append quit", "create_tray_icon",
                            "set_image", "set_tooltip", "set_menu"));
    // The tray menu is the first menu the fake desktop created.
    auto const& items = fixture.desktop.menus.at(0)->items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, "show");
    EXPECT_EQ(items[0].text, "显示工作台");
    EXPECT_EQ(items[1].id, "quit");
    EXPECT_EQ(items[1].text, "退出");
    EXPECT_TRUE(items[0].enabled && items[1].enabled);
    auto& icon = fixture.tray_icon();
    EXPECT_EQ(icon.tooltip, "Velmora 坐席工作台");
    EXPECT_EQ(icon.image, fixture.app->default_window_icon());
    EXPECT_EQ(icon.menu, fixture.desktop.menus.at(0));

    // The listener is queued: the first close request before the loop ran is not cancelled.
    EXPECT_EQ(fixture.main_window().listener.on_close_requested(), platform::CloseResponse::Close);
    // Running the queued work attaches the listener; only after that is a close request answered
    // with Keep.
    fixture.desktop.loop->run_queued();
    EXPECT_EQ(fixture.main_window().listener.on_close_requested(), platform::CloseResponse::Keep);
}

// Each case gets a fresh fixture, so a failure set on one fake desktop cannot leak into the next.
// The last logged call must be the failing step, showing no later step ran.
TEST_F(SetupShell, HandsBackTheErrorOfTheFirstFailingStep) {
    struct Case {
        char const* name;
        void (*arrange)(FakeDesktop&);
        char const* error;
        char const* last_call;
    };
    Case const cases[] = {
        {"menu", [](FakeDesktop& d) { d.fail_menu = "no menu"; }, "no menu", "create_menu"},
        {"show item", [](FakeDesktop& d) { d.fail_append_of = "show"; }, "append refused",
         "append show"},
        {"quit item", [](FakeDesktop& d) { d.fail_append_of = "quit"; }, "append refused",
         "append quit"},
        {"tray icon", [](FakeDesktop& d) { d.fail_tray_icon = "no tray window"; }, "no tray window",
         "create_tray_icon"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        AppFixture fresh;
        fresh.build(test_builder());
        fresh.app->ready();
        c.arrange(fresh.desktop);
        auto result = shell::setup_shell(*fresh.app);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, c.error);
        EXPECT_EQ(fresh.desktop.log.back(), c.last_call);
        // Even when the menu was already built, no tray icon remains after an error.
        EXPECT_TRUE(fresh.desktop.tray_icons.empty());
    }
}

// When the fake reports a thread other than the loop's, setup fails before any platform call, so
// the log stays empty.
TEST_F(SetupShell, MenuItemsAreMadeOnTheLoopThreadOnly) {
    fixture.desktop.on_loop_thread = false;
    auto result = shell::setup_shell(*fixture.app);
    ASSERT_FALSE(result);
    EXPECT_THAT(result.error().message, HasSubstr("event-loop thread"));
    EXPECT_TRUE(fixture.desktop.log.empty());
}

TEST_F(SetupShell, AnImageThatCannotBecomeAnIconLeavesTheIconWithoutOne) {
    AppFixture fresh;
    auto compiled = fake_compiled_app(fresh.desktop);
    // A 15-byte pixel buffer cannot become an icon; setup still succeeds, leaving the icon without
    // an image but with its tooltip.
    compiled.default_window_icon->pixels.resize(15);
    fresh.build(test_builder(), std::move(compiled));
    fresh.app->ready();
    ASSERT_TRUE(shell::setup_shell(*fresh.app));
    EXPECT_FALSE(fresh.tray_icon().image);
    EXPECT_EQ(fresh.tray_icon().tooltip, "Velmora 坐席工作台");
}

TEST_F(SetupShell, AMissingDefaultIconIsFatalBeforeAnyTrayIconExists) {
    AppFixture fresh;
    auto compiled = fake_compiled_app(fresh.desktop);
    // Without a default icon, setup_shell stops with FatalStop before any tray icon is created.
    compiled.default_window_icon.reset();
    fresh.build(test_builder(), std::move(compiled));
    fresh.app->ready();
    ::testing::internal::CaptureStderr();
    EXPECT_THROW((void)shell::setup_shell(*fresh.app), config::FatalStop);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "thread 'main' failed at src\\main:30:49:\ncalled an operation on an absent value\n");
    EXPECT_TRUE(fresh.desktop.tray_icons.empty());
}

TEST_F(SetupShell, AMissingMainWindowIsFatal) {
    AppFixture fresh;
    auto compiled = fake_compiled_app(fresh.desktop);
    // Renaming the only described window leaves no window labelled main, which setup_shell treats
    // as fatal.
    compiled.description.windows[0].label = "other";
    fresh.build(test_builder(), std::move(compiled));
    fresh.app->ready();
    ::testing::internal::CaptureStderr();
    EXPECT_THROW((void)shell::setup_shell(*fresh.app), config::FatalStop);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "thread 'main' failed at src\\main:53:52:\nmain window\n");
}

} // namespace
} // namespace velmora::testing

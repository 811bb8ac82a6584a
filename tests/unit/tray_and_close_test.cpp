/*
 * Tests the tray and close handlers on a fixture whose shell is already started. Tray clicks and
 * the show menu item reveal window main according to its visible, minimised and foreground flags.
 * Quit asks the loop to exit with 0, and a close request on main becomes a hide that keeps the
 * window. Each test compares the platform calls logged by the fake desktop; given sets window
 * state directly, so only the handlers' own calls appear. The CloseHandling tests build their own
 * apps to check other labels and when the queued close listener takes effect.
 */
#include "shell/close_handling.h"
#include "shell/setup.h"
#include "shell/tray_handlers.h"
#include "support/app_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velmora::testing {
namespace {

using platform::ButtonState;
using platform::MouseButton;
using platform::TrayClick;

class ShellHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.start_shell();
        // Clearing after start_shell leaves only the calls made by the test itself.
        fixture.desktop.log.clear();
    }

    // Puts window "main" in the given state without going through the runtime.
    void given(bool visible, bool minimised, bool foreground) {
        auto& window = fixture.main_window();
        window.visible = visible;
        window.minimised = minimised;
        window.foreground = foreground;
    }

    std::vector<std::string> const& log() const { return fixture.desktop.log; }

    AppFixture fixture;
};

// One window state and the calls a click or show must produce in it; a minimised window needs only
// show when hidden and nothing at all while visible.
struct WindowCase {
    char const* name;
    bool visible, minimised, foreground;
    std::vector<std::string> expected_calls;
};

// What a click (or "show") asks of the window in each state.
std::vector<WindowCase> const WINDOW_CASES = {
    {"hidden", false, false, false, {"show", "focus"}},
    {"hidden after being minimised", false, true, false, {"show"}},
    {"visible behind others", true, false, false, {"focus"}},
    {"visible and in front", true, false, true, {}},
    {"minimised", true, true, false, {}},
};

TEST_F(ShellHandlers, ClickAndShowActOnTheWindowAsItsStateAllows) {
    for (auto const& state : WINDOW_CASES) {
        // Both paths run for every state, so a click and the show item must produce the same
        // calls.
        for (bool const through_menu : {false, true}) {
            SCOPED_TRACE(std::string(state.name) + (through_menu ? " / show" : " / click"));
            given(state.visible, state.minimised, state.foreground);
            // Cleared on every run, so calls from the previous path are not counted.
            fixture.desktop.log.clear();
            if (through_menu) {
                fixture.choose("show");
            } else {
                // A middle press is used because it counts as a click but never opens the menu.
                fixture.tray(TrayClick{MouseButton::Middle, ButtonState::Pressed});
            }
            EXPECT_EQ(log(), state.expected_calls);
        }
    }
}

TEST_F(ShellHandlers, EveryPressAndReleaseIsAClickAndOnlyLeftAndRightReleasesOpenTheMenu) {
    for (auto const button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
        for (auto const state : {ButtonState::Pressed, ButtonState::Released}) {
            given(false, false, false);
            fixture.desktop.log.clear();
            fixture.tray(TrayClick{button, state});
            // Only a left or right release opens the menu; a middle release does not.
            bool const opens = state == ButtonState::Released && button != MouseButton::Middle;
            std::vector<std::string> expected;
            if (opens) {
                expected.push_back("pop_up_menu");
            }
            // The report is queued before the menu opens, so the window reacts after it.
            expected.insert(expected.end(), {"show", "focus"});
            EXPECT_EQ(log(), expected)
                << static_cast<int>(button) << "/" << static_cast<int>(state);
        }
    }
}

TEST_F(ShellHandlers, DoubleClicksAndPointerReportsChangeNothing) {
    given(false, false, false);
    for (auto const& kind : std::vector<platform::TrayEventKind>{
             platform::TrayDoubleClick{MouseButton::Left},
             platform::TrayDoubleClick{MouseButton::Right}, platform::TrayPointerEntered{},
             platform::TrayPointerMoved{}, platform::TrayPointerLeft{}}) {
        fixture.tray(kind);
    }
    // Double clicks and pointer movement leave the hidden window untouched.
    EXPECT_TRUE(log().empty());
    EXPECT_FALSE(fixture.main_window().visible);
}

TEST_F(ShellHandlers, OnlyTheExactIdsShowAndQuitAct) {
    given(false, false, false);
    // Case changes, a trailing space or newline, an empty id and a prefix are all ignored, so ids
    // must match exactly.
    for (auto const* id : {"Show", "quit ", "", "SHOW", "qui", "show\n"}) {
        fixture.choose(id);
    }
    EXPECT_TRUE(log().empty());
    EXPECT_FALSE(fixture.desktop.exit_code.has_value());
}

TEST_F(ShellHandlers, QuitAsksTheLoopToExitWithZero) {
    fixture.choose("quit");
    EXPECT_EQ(log(), std::vector<std::string>{"request_exit 0"});
    EXPECT_EQ(fixture.desktop.exit_code, 0);
}

TEST_F(ShellHandlers, QuitWhenTheLoopIsGoneCleansUpAndEndsTheProcessWithZero) {
    // This runs in a child process; the handler must end the process with code 0 itself, because
    // reaching abort would end it with a different status.
    EXPECT_EXIT(
        {
            fixture.desktop.loop_gone = true;
            shell::handle_tray_menu_event(*fixture.app, runtime::MenuEvent{"quit"});
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ShellHandlers, CleanUpTakesTheIconAwayAndHidesTheWindow) {
    given(true, false, true);
    // Cleanup removes the tray icon and hides main even though main was visible and in front.
    fixture.app->cleanup();
    EXPECT_TRUE(fixture.desktop.tray_icons.empty());
    EXPECT_FALSE(fixture.main_window().visible);
}

TEST_F(ShellHandlers, AClickWithoutWindowMainDoesNothing) {
    auto& icon = fixture.tray_icon();
    // Destroying main and running the queued work leaves no window main for the click to act on.
    fixture.main_window().listener.on_destroyed();
    fixture.desktop.loop->run_queued();
    fixture.desktop.log.clear();
    icon.report(platform::TrayEvent{TrayClick{MouseButton::Left, ButtonState::Pressed}, {}, {}});
    fixture.desktop.loop->run_queued();
    EXPECT_TRUE(log().empty());
}

TEST_F(ShellHandlers, ClosingHidesTheWindowAndKeepsItAgainAndAgain) {
    given(true, false, true);
    for (int round = 0; round < 2; ++round) {
        // false means the close was kept: main is hidden instead, a click shows it again, and the
        // same happens twice without a new window being created.
        EXPECT_FALSE(fixture.request_close());
        EXPECT_FALSE(fixture.main_window().visible);
        fixture.tray(TrayClick{MouseButton::Left, ButtonState::Pressed});
        EXPECT_TRUE(fixture.main_window().visible);
    }
    EXPECT_EQ(fixture.desktop.windows.size(), 1u);
}

TEST_F(ShellHandlers, EventsOtherThanCloseNeitherHideNorKeep) {
    given(true, false, true);
    // Losing focus is not a close request, so nothing is queued that touches the window.
    fixture.main_window().listener.on_focus_changed(platform::Focus::Lost);
    fixture.desktop.loop->run_queued();
    EXPECT_TRUE(log().empty());
}

TEST(CloseHandling, AWindowWithAnotherLabelClosesAsUsual) {
    AppFixture fixture;
    auto builder = test_builder();
    builder.on_window_event(shell::handle_window_event);
    auto compiled = fake_compiled_app(fixture.desktop);
    // Only a window labelled main is kept; this one closes as requested and stays visible.
    compiled.description.windows[0].label = "other";
    fixture.build(std::move(builder), std::move(compiled));
    fixture.app->ready();
    EXPECT_TRUE(fixture.request_close());
    EXPECT_TRUE(fixture.main_window().visible);
}

TEST(CloseHandling, TheCloseIsCancelledOnlyOnceTheListenerIsAttached) {
    AppFixture fixture;
    fixture.start_shell();
    // start_shell has already run the queued attachment, so the close is kept.
    EXPECT_FALSE(fixture.request_close());

    // Before the loop handled the queued attachment, the close goes through (after the hide).
    AppFixture early;
    auto builder = test_builder();
    // Setup runs during ready, but the queued attachment is never run here, so the handler hides
    // the window while the close response is still Close.
    builder.setup(shell::setup_shell).on_window_event(shell::handle_window_event);
    early.build(std::move(builder));
    early.app->ready();
    EXPECT_TRUE(early.main_window().listener.on_close_requested() ==
                platform::CloseResponse::Close);
    EXPECT_FALSE(early.main_window().visible);
}

} // namespace
} // namespace velmora::testing

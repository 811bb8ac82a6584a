/*
 * Tests the Win32 window on the real desktop. It covers creation from the main window's definition
 * and placement, frame extents, the minimum size, hide and show, close requests answered by a
 * listener, focus reports, the minimised state and geometry queries. A recording listener stands
 * in for the shell, and make_window hands it the created window so that a kept close can hide that
 * window. Most checks pump messages first, because the window's reports arrive through the message
 * loop. The file also supplies workbench_url_text, which the main window's definition needs.
 */
#include "desktop_required.h"
#include "platform/win32/window_win32.h"

#include "config/app_description.h"
#include "config/workbench_url.h"
#include "message_pump.h"
#include "runtime/window_placement.h"

#include <gtest/gtest.h>

namespace velmora::config {

// Each executable carries its own address; the main window's definition needs one.
std::string_view workbench_url_text() {
    return "https://workbench.velmora.example/app";
}

} // namespace velmora::config

namespace velmora::platform {
namespace {

using testing::pump_messages;

// Answers close requests as told, hiding the window first as the shell does.
class Listener final : public WindowListener {
public:
    // Counts each request. With Keep, the window is hidden before the answer goes back, so a kept
    // close leaves the window invisible but alive.
    CloseResponse on_close_requested() override {
        ++close_requests;
        if (window && response == CloseResponse::Keep) {
            window->hide();
        }
        return response;
    }
    void on_focus_changed(Focus focus) override { focus_reports.push_back(focus); }
    void on_destroyed() override { ++destroyed; }

    // Null until make_window sets it; until then a request is only counted.
    Window* window = nullptr;
    CloseResponse response = CloseResponse::Keep;
    int close_requests = 0;
    int destroyed = 0;
    std::vector<Focus> focus_reports;
};

// The main window's definition at a size that fits any test screen: the system limits a window
// to the screen's size.
WindowOptions main_window_options() {
    auto const monitor = primary_monitor();
    EXPECT_TRUE(monitor.has_value());
    auto definition = config::make_main_window();
    // The inner size is 640 by 430 with a minimum of 480 by 320.
    definition.width = 640;
    definition.height = 430;
    definition.min_width = 480;
    definition.min_height = 320;
    // Turns the definition into window options, placing it on the primary monitor with the
    // decorated frame's extents.
    return runtime::window_options(definition, *monitor, frame_extents(Decorations::Yes));
}

std::unique_ptr<Win32Window> make_window(WindowOptions const& options, Listener& listener) {
    auto window = Win32Window::create(options, listener);
    EXPECT_TRUE(window.has_value()) << window.error().message;
    listener.window = window->get();
    return std::move(*window);
}

RECT window_rect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

TEST(Win32Window, TheMainWindowsDefinitionIsCentredInTheWorkAreaWithItsInnerSize) {
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    auto const options = main_window_options();
    ASSERT_TRUE(options.outer);
    Listener listener;
    auto window = make_window(options, listener);

    RECT const outer = window_rect(window->handle());
    EXPECT_EQ(outer.left, options.outer->x);
    EXPECT_EQ(outer.top, options.outer->y);
    EXPECT_EQ(outer.right - outer.left, static_cast<LONG>(options.outer->width));
    EXPECT_EQ(outer.bottom - outer.top, static_cast<LONG>(options.outer->height));
    // Centred: as much room on either side, give or take the odd pixel.
    EXPECT_LE(std::abs((outer.left - area.left) - (area.right - outer.right)), 1);
    EXPECT_LE(std::abs((outer.top - area.top) - (area.bottom - outer.bottom)), 1);

    RECT inner{};
    GetClientRect(window->handle(), &inner);
    EXPECT_EQ(inner.right, static_cast<LONG>(options.inner_size.width));
    EXPECT_EQ(inner.bottom, static_cast<LONG>(options.inner_size.height));
    wchar_t title[64] = {};
    GetWindowTextW(window->handle(), title, 64);
    EXPECT_STREQ(title, L"Velmora \u5750\u5e2d\u5de5\u4f5c\u53f0");
    // Created hidden until show is called.
    EXPECT_FALSE(window->is_visible());
}

TEST(Win32Window, FrameExtentsAreThoseOfAStandardOverlappedWindow) {
    RECT rect{0, 0, 0, 0};
    // On an empty rectangle this yields a negative left and top and a positive right and bottom,
    // which give each side's thickness once negated.
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    FrameExtents const expected{
        static_cast<std::uint32_t>(-rect.left), static_cast<std::uint32_t>(rect.right),
        static_cast<std::uint32_t>(-rect.top), static_cast<std::uint32_t>(rect.bottom)};
    EXPECT_EQ(frame_extents(Decorations::Yes), expected);
    EXPECT_GT(expected.top, expected.bottom); // the caption
    EXPECT_EQ(frame_extents(Decorations::No), FrameExtents{});
    EXPECT_EQ(primary_monitor()->scale, 1.0); // Wine's screen is at 96 DPI
}

TEST(Win32Window, TheSystemIsToldTheMinimumOuterSize) {
    auto const options = main_window_options();
    Listener listener;
    auto window = make_window(options, listener);
    MINMAXINFO limits{};
    // Sent directly, so ptMinTrackSize must come back as the minimum inner size plus the frame on
    // each side.
    SendMessageW(window->handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    auto const frame = frame_extents(Decorations::Yes);
    EXPECT_EQ(limits.ptMinTrackSize.x,
              static_cast<LONG>(options.min_inner_size->width + frame.left + frame.right));
    EXPECT_EQ(limits.ptMinTrackSize.y,
              static_cast<LONG>(options.min_inner_size->height + frame.top + frame.bottom));

    // Without a minimum the system's own limits stay.
    WindowOptions free = options;
    free.min_inner_size.reset();
    Listener other;
    auto unlimited = make_window(free, other);
    MINMAXINFO defaults{};
    // Seeded with 1 by 1 and sent directly, so the check shows whether a window with no minimum
    // replaced it with something as large as the limited window's.
    defaults.ptMinTrackSize = {1, 1};
    SendMessageW(unlimited->handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&defaults));
    EXPECT_LT(defaults.ptMinTrackSize.x, limits.ptMinTrackSize.x);
}

TEST(Win32Window, HideAndShowKeepTheWindowAndItsPlace) {
    Listener listener;
    auto window = make_window(main_window_options(), listener);
    window->show();
    pump_messages();
    EXPECT_TRUE(window->is_visible());
    RECT const before = window_rect(window->handle());

    window->hide();
    pump_messages();
    EXPECT_FALSE(window->is_visible());
    EXPECT_TRUE(IsWindow(window->handle()));

    window->show();
    pump_messages();
    EXPECT_TRUE(window->is_visible());
    RECT const after = window_rect(window->handle());
    // Hidden and shown again, the window keeps its exact outer rectangle and is never destroyed.
    EXPECT_TRUE(EqualRect(&before, &after));
    EXPECT_EQ(listener.destroyed, 0);
}

TEST(Win32Window, APostedCloseIsOfferedToTheListenerWhichMayKeepTheWindow) {
    Listener listener;
    auto window = make_window(main_window_options(), listener);
    window->show();
    pump_messages();

    // Two rounds show that a kept close can be repeated.
    for (int round = 1; round <= 2; ++round) {
        PostMessageW(window->handle(), WM_CLOSE, 0, 0);
        pump_messages();
        EXPECT_EQ(listener.close_requests, round);
        EXPECT_FALSE(window->is_visible());
        EXPECT_TRUE(IsWindow(window->handle()));
        window->show();
        pump_messages();
        EXPECT_TRUE(window->is_visible());
    }

    listener.response = CloseResponse::Close;
    HWND const handle = window->handle();
    PostMessageW(handle, WM_CLOSE, 0, 0);
    pump_messages();
    // With Close the window is destroyed: on_destroyed runs once and the object's handle becomes
    // null.
    EXPECT_EQ(listener.destroyed, 1);
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(window->handle(), nullptr);
    EXPECT_FALSE(window->is_visible());
    window->show(); // on a destroyed window: nothing
}

TEST(Win32Window, DestroyingTheObjectTellsTheListenerNothing) {
    Listener listener;
    HWND handle = nullptr;
    {
        auto window = make_window(main_window_options(), listener);
        handle = window->handle();
    }
    // The window is gone, but destruction through the object did not call on_destroyed.
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(listener.destroyed, 0);
}

TEST(Win32Window, FocusBringsAVisibleWindowToTheForegroundAndReportsIt) {
    Listener behind_listener;
    auto behind = make_window(main_window_options(), behind_listener);
    Listener listener;
    auto window = make_window(main_window_options(), listener);
    window->show();
    behind->show();
    // Other test programs on the same desktop may take the foreground meanwhile.
    for (int tries = 0; tries < 10 && !behind->is_foreground(); ++tries) {
        behind->focus();
        pump_messages();
    }
    ASSERT_TRUE(behind->is_foreground());
    // Clears the reports from the setup's own focus changes, so only those of the next focus call
    // count.
    listener.focus_reports.clear();
    behind_listener.focus_reports.clear();

    window->focus();
    pump_messages();
    // Another program may take the foreground right after; the first reports are ours.
    ASSERT_FALSE(listener.focus_reports.empty());
    EXPECT_EQ(listener.focus_reports.front(), Focus::Gained);
    ASSERT_FALSE(behind_listener.focus_reports.empty());
    EXPECT_EQ(behind_listener.focus_reports.front(), Focus::Lost);
}

TEST(Win32Window, MinimisedIsToldApart) {
    Listener listener;
    auto window = make_window(main_window_options(), listener);
    window->show();
    // Minimised with the system's call rather than through the window's interface.
    ShowWindow(window->handle(), SW_MINIMIZE);
    pump_messages();
    EXPECT_TRUE(window->is_minimised());
    EXPECT_TRUE(window->is_visible());
    window->hide();
    window->show();
    pump_messages();
    // Shown again in the state it had.
    EXPECT_TRUE(window->is_minimised());
}

} // namespace
} // namespace velmora::platform

namespace velmora::platform {
namespace {

// Records each reported move and resize for the geometry test.
class GeometryListener final : public WindowListener {
public:
    CloseResponse on_close_requested() override { return CloseResponse::Keep; }
    void on_focus_changed(Focus) override {}
    void on_moved(PixelPosition position) override { moves.push_back(position); }
    void on_resized(PixelSize size) override { sizes.push_back(size); }
    void on_destroyed() override {}
    std::vector<PixelPosition> moves;
    std::vector<PixelSize> sizes;
};

TEST(Win32Window, QueriesAnswerWhatTheSystemShows) {
    GeometryListener listener;
    // The outer position is taken from .outer, and the size checks below read the inner size of
    // 400 by 300.
    auto created = Win32Window::create(
        {.title = "坐席 \xff", .inner_size = {400, 300}, .outer = PixelRect{40, 50, 0, 0}},
        listener);
    ASSERT_TRUE(created);
    auto& window = **created;
    EXPECT_EQ(window.title(), "坐席 \uFFFD"); // invalid UTF-8 became one replacement
    EXPECT_EQ(window.scale_factor(), 1.0);
    // Only the position is checked; the width and height are read back from the window itself.
    EXPECT_EQ(window.outer_rect(),
              (PixelRect{40, 50, window.outer_rect().width, window.outer_rect().height}));
    PixelRect const inner = window.inner_rect();
    EXPECT_EQ(inner.width, 400u);
    EXPECT_EQ(inner.height, 300u);
    POINT origin{0, 0};
    ClientToScreen(window.handle(), &origin);
    EXPECT_EQ(inner.x, origin.x);
    EXPECT_EQ(inner.y, origin.y);

    auto const attributes = window.attributes();
    EXPECT_TRUE(attributes.decorated && attributes.resizable && attributes.closable);
    EXPECT_TRUE(attributes.minimizable && attributes.maximizable && attributes.enabled);
    EXPECT_FALSE(attributes.maximised || attributes.fullscreen || attributes.always_on_top);

    // Only real changes are reported.
    SetWindowPos(window.handle(), nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The repeated identical move changes nothing, so only one move is reported, and it carries
    // the client area's screen origin.
    SetWindowPos(window.handle(), nullptr, 60, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_EQ(listener.moves.size(), 1u);
    EXPECT_EQ(listener.moves[0], (PixelPosition{window.inner_rect().x, window.inner_rect().y}));
    EXPECT_TRUE(listener.sizes.empty());

    window.show();
    window.set_maximised(true);
    testing::pump_messages();
    EXPECT_TRUE(window.attributes().maximised);
    window.set_maximised(false);
    testing::pump_messages();
    EXPECT_FALSE(window.attributes().maximised);
    // After maximising and restoring, the inner width is back at 400.
    EXPECT_EQ(window.inner_rect().width, 400u);
}

TEST(Win32Window, AWindowWithoutDecorationsSaysSo) {
    GeometryListener listener;
    auto window = Win32Window::create(
        {.title = "plain", .inner_size = {200, 100}, .decorations = Decorations::No}, listener);
    ASSERT_TRUE(window);
    auto const attributes = (*window)->attributes();
    EXPECT_FALSE(attributes.decorated || attributes.resizable || attributes.maximizable);
    // Without decorations the outer and inner rectangles coincide, so the outer width is the inner
    // 200.
    EXPECT_EQ((*window)->outer_rect().width, 200u);
    EXPECT_EQ((*window)->inner_rect(), (*window)->outer_rect());
}

} // namespace
} // namespace velmora::platform

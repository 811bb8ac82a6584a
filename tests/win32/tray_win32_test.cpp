/*
 * Tests the tray icon against the real notification area and the message pump. Each icon is
 * created with a report sink and a lookup for its on-screen rectangle. The tests post the shell's
 * callback messages to the icon's window and check the reports that come back. Other tests probe
 * the shell to see whether the icon is present, replay a taskbar restart, or inject a notify
 * function that records every call the icon makes to the shell. Reports arrive during
 * pump_messages, so each check reads them right after pumping. The fixture parks the pointer
 * mid-screen, which gives every report a known position.
 */
#include "desktop_required.h"
#include "platform/win32/tray_win32.h"

#include "message_pump.h"

#include <gtest/gtest.h>
#include <shellapi.h>

namespace velmora::platform {
namespace {

using testing::pump_messages;

// Given as left, top, right and bottom, this is a 16-by-16 square at (100, 200), so each report
// should carry x 100, y 200, width 16 and height 16.
std::optional<RECT> fixed_rect(HWND, UINT) {
    return RECT{100, 200, 116, 216};
}

// Acts as a shell that cannot place the icon.
std::optional<RECT> no_rect(HWND, UINT) {
    return std::nullopt;
}

// Four bytes per pixel, each set to 0x80, so square(16) holds 16*16*4 = 1024 bytes.
RgbaImage square(std::uint32_t side) {
    return RgbaImage{std::vector<std::uint8_t>(std::size_t{side} * side * 4, 0x80), side, side};
}

// Whether the notification area holds the icon of this window and id.
bool icon_present(HWND window, UINT id) {
    // NIM_MODIFY with no flags set changes nothing, but it fails when the shell holds no icon for
    // this window and id, so its result serves as a presence probe.
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = id;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

struct Reports {
    std::vector<TrayEvent> events;
    // The returned sink captures this Reports by pointer, so the Reports must outlive the icon it
    // is handed to.
    TrayReport sink() {
        return [this](TrayEvent const& event) {
            events.push_back(event);
        };
    }
};

// The lookup defaults to fixed_rect, so reports carry a known rectangle unless a test passes
// another.
std::unique_ptr<Win32TrayIcon> make_icon(Reports& reports, IconRectLookup lookup = fixed_rect) {
    auto icon = Win32TrayIcon::create(reports.sink(), std::move(lookup));
    EXPECT_TRUE(icon.has_value()) << icon.error().message;
    return std::move(*icon);
}

// Posts the message the way the shell sends it, with the icon's id in wParam and the mouse message
// in lParam, then pumps so any report has arrived by the time this returns.
void post_mouse_message(Win32TrayIcon const& icon, UINT message) {
    PostMessageW(icon.window(), Win32TrayIcon::CALLBACK_MESSAGE, icon.id(), message);
    pump_messages();
}

// The pointer stays in the middle of the screen, off the notification area: over an icon, the
// real pointer's moves would reach the tests as reports too.
class Win32Tray : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(SetCursorPos(POINTER.x, POINTER.y)); }

    // Half the screen in each direction, so a 1024 by 768 screen gives (512, 384), and every
    // report's position must equal it.
    static inline POINT const POINTER{GetSystemMetrics(SM_CXSCREEN) / 2,
                                      GetSystemMetrics(SM_CYSCREEN) / 2};
};

TEST_F(Win32Tray, IsAddedToTheNotificationAreaAndLeavesItWhenDestroyed) {
    Reports reports;
    auto icon = make_icon(reports);
    ASSERT_TRUE(icon->set_image(square(16)));
    icon->set_tooltip("Velmora 坐席工作台");
    HWND const window = icon->window();
    UINT const id = icon->id();
    EXPECT_TRUE(icon_present(window, id));
    // Destroying the icon must both remove it from the notification area and destroy its hidden
    // window.
    icon.reset();
    EXPECT_FALSE(icon_present(window, id));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Win32Tray, EachMouseMessageBecomesOneReport) {
    struct Case {
        UINT message;
        TrayEventKind kind;
    };
    // Each button's down, up and double-click, plus the move message, paired with the one event
    // kind each must produce.
    Case const cases[] = {
        {WM_LBUTTONDOWN, TrayClick{MouseButton::Left, ButtonState::Pressed}},
        {WM_LBUTTONUP, TrayClick{MouseButton::Left, ButtonState::Released}},
        {WM_LBUTTONDBLCLK, TrayDoubleClick{MouseButton::Left}},
        {WM_RBUTTONDOWN, TrayClick{MouseButton::Right, ButtonState::Pressed}},
        {WM_RBUTTONUP, TrayClick{MouseButton::Right, ButtonState::Released}},
        {WM_RBUTTONDBLCLK, TrayDoubleClick{MouseButton::Right}},
        {WM_MBUTTONDOWN, TrayClick{MouseButton::Middle, ButtonState::Pressed}},
        {WM_MBUTTONUP, TrayClick{MouseButton::Middle, ButtonState::Released}},
        {WM_MBUTTONDBLCLK, TrayDoubleClick{MouseButton::Middle}},
        {WM_MOUSEMOVE, TrayPointerMoved{}},
    };
    Reports reports;
    auto icon = make_icon(reports);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.message);
        reports.events.clear();
        post_mouse_message(*icon, c.message);
        ASSERT_EQ(reports.events.size(), 1u);
        auto const& event = reports.events.front();
        // Comparing variant indices checks the kind; the field checks that follow run only for the
        // kinds that carry fields.
        EXPECT_EQ(event.kind.index(), c.kind.index());
        if (auto const* click = std::get_if<TrayClick>(&c.kind)) {
            auto const& got = std::get<TrayClick>(event.kind);
            EXPECT_EQ(got.button, click->button);
            EXPECT_EQ(got.state, click->state);
        } else if (auto const* twice = std::get_if<TrayDoubleClick>(&c.kind)) {
            EXPECT_EQ(std::get<TrayDoubleClick>(event.kind).button, twice->button);
        }
        EXPECT_EQ(event.position, (Point{POINTER.x, POINTER.y}));
        // PixelRect is x, y, width and height, so fixed_rect's right of 116 and bottom of 216
        // become a width and height of 16.
        EXPECT_EQ(event.icon, (PixelRect{100, 200, 16, 16}));
    }
}

TEST_F(Win32Tray, NoReportForOtherMessagesOtherIconsOrWithoutTheIconsRectangle) {
    Reports reports;
    auto icon = make_icon(reports);
    // Neither message is mapped to a report, and a different id in wParam names some other icon,
    // so none of these three may be reported.
    post_mouse_message(*icon, WM_CONTEXTMENU);
    post_mouse_message(*icon, WM_KEYDOWN);
    PostMessageW(icon->window(), Win32TrayIcon::CALLBACK_MESSAGE, icon->id() + 1000, WM_LBUTTONUP);
    pump_messages();
    EXPECT_TRUE(reports.events.empty());

    // As under Wine, whose Shell_NotifyIconGetRect answers E_NOTIMPL.
    Reports unplaced_reports;
    // With no rectangle available, even the mouse messages that are otherwise reported must
    // produce nothing.
    auto unplaced = make_icon(unplaced_reports, no_rect);
    for (UINT message : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONUP}) {
        post_mouse_message(*unplaced, message);
    }
    EXPECT_TRUE(unplaced_reports.events.empty());
}

TEST_F(Win32Tray, ComesBackWhenTheTaskbarIsCreatedAgain) {
    Reports reports;
    auto icon = make_icon(reports);
    ASSERT_TRUE(icon->set_image(square(16)));
    icon->set_tooltip("tip");
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = icon->window();
    data.uID = icon->id();
    // Removing the icon behind the object's back leaves the object believing it is still shown.
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data)); // as a restarted taskbar has lost it
    ASSERT_FALSE(icon_present(icon->window(), icon->id()));

    // Sent to every top-level window, as the taskbar broadcasts it.
    UINT const taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    ASSERT_NE(taskbar_created, 0u);
    // SMTO_ABORTIFHUNG with a two-second cap keeps a hung top-level window elsewhere from stalling
    // the broadcast.
    SendMessageTimeoutW(HWND_BROADCAST, taskbar_created, 0, 0, SMTO_ABORTIFHUNG, 2000, nullptr);
    pump_messages();
    EXPECT_TRUE(icon_present(icon->window(), icon->id()));
}

TEST_F(Win32Tray, AnImageWithTheWrongByteCountIsRefused) {
    Reports reports;
    auto icon = make_icon(reports);
    // Each image's byte count must equal width*height*4. That rules out 1023 bytes at 16 by 16,
    // zero bytes for the empty image, and 1024 bytes claimed as 17 by 16 (which needs 1088), while
    // square(24), with 2304 bytes, is taken.
    RgbaImage short_image = square(16);
    short_image.pixels.pop_back();
    RgbaImage empty;
    RgbaImage wrong_size = square(16);
    wrong_size.width = 17;
    for (auto const* image : {&short_image, &empty, &wrong_size}) {
        EXPECT_FALSE(icon->set_image(*image));
    }
    EXPECT_TRUE(icon->set_image(square(24)));
}

TEST_F(Win32Tray, TooltipsOfAnyLengthAreTaken) {
    Reports reports;
    auto icon = make_icon(reports);
    std::string long_text;
    // Two hundred emoji, each a surrogate pair in UTF-16, make 400 units, far more than the
    // tooltip field holds.
    for (int i = 0; i < 200; ++i) {
        long_text += "😀"; // surrogate pairs across the field's end
    }
    icon->set_tooltip(long_text);
    // The explicit length keeps every byte of the literal, the invalid ones included.
    icon->set_tooltip(std::string("\xff\xfe invalid \xc0", 13));
    icon->set_tooltip("");
    // None of these tooltips may cost the icon its place in the notification area.
    EXPECT_TRUE(icon_present(icon->window(), icon->id()));
}

// What the icon handed the notification area, call by call.
struct NotifyCall {
    DWORD message;
    NOTIFYICONDATAW data;
};

TEST_F(Win32Tray, HandsTheNotificationAreaItsFlagsStateAndTooltip) {
    std::vector<NotifyCall> calls;
    // The third argument stands in for the shell call: it records each message and its data and
    // answers TRUE, so the sequence is observed without touching the real notification area.
    auto created = Win32TrayIcon::create([](TrayEvent const&) {}, fixed_rect,
                                         [&calls](DWORD message, NOTIFYICONDATAW const& data) {
                                             calls.push_back({message, data});
                                             return TRUE;
                                         });
    ASSERT_TRUE(created);
    auto& icon = **created;
    ASSERT_TRUE(icon.set_image(square(16)));
    icon.set_tooltip("Velmora 坐席工作台");
    icon.set_visible(false);
    std::string long_text(100, 'a');
    for (int i = 0; i < 20; ++i) {
        long_text += "😀"; // a surrogate pair across the field's end
    }
    icon.set_tooltip(long_text);
    // Sent straight to the icon's window rather than broadcast, so only this icon replays its add.
    SendMessageW(icon.window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    HWND const window = icon.window();
    UINT const id = icon.id();
    // Resetting the owning pointer destroys the icon, which makes the final delete call.
    created->reset();

    struct Expected {
        DWORD message;
        UINT flags;
        bool icon;
        DWORD state;
    };
    // The first add carries only the message and state flags, and each later change sends just its
    // own flag. After the taskbar returns, the re-add carries all four flags and keeps the hidden
    // state.
    Expected const expected[] = {
        {NIM_ADD, NIF_MESSAGE | NIF_STATE, false, 0}, // before an image or tooltip is known
        {NIM_MODIFY, NIF_ICON, true, 0},
        {NIM_MODIFY, NIF_TIP, true, 0},
        {NIM_MODIFY, NIF_STATE, true, NIS_HIDDEN},
        {NIM_MODIFY, NIF_TIP, true, NIS_HIDDEN},
        {NIM_DELETE, 0, true, NIS_HIDDEN}, // the taskbar came anew: the icon is added again
        {NIM_ADD, NIF_MESSAGE | NIF_STATE | NIF_ICON | NIF_TIP, true, NIS_HIDDEN},
        {NIM_DELETE, 0, true, NIS_HIDDEN},
    };
    ASSERT_EQ(calls.size(), std::size(expected));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        auto const& [message, data] = calls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(message, expected[i].message);
        EXPECT_EQ(data.cbSize, sizeof(NOTIFYICONDATAW));
        EXPECT_EQ(data.hWnd, window);
        EXPECT_EQ(data.uID, id);
        EXPECT_EQ(data.uFlags, expected[i].flags);
        EXPECT_EQ(data.uCallbackMessage, Win32TrayIcon::CALLBACK_MESSAGE);
        EXPECT_EQ(data.hIcon != nullptr, expected[i].icon);
        EXPECT_EQ(data.dwState, expected[i].state);
        // The mask is NIS_HIDDEN in every call, so dwState only ever speaks about visibility.
        EXPECT_EQ(data.dwStateMask, static_cast<DWORD>(NIS_HIDDEN));
    }
    // The same Chinese tooltip written as escapes, checking that the UTF-8 text was converted to
    // UTF-16.
    EXPECT_STREQ(calls[2].data.szTip, L"Velmora \u5750\u5e2d\u5de5\u4f5c\u53f0");
    // 127 units fit: the 100 letters and 13 whole pairs, never half of the 14th.
    std::wstring const cut = calls[4].data.szTip;
    // 100 letters plus 13 pairs make 126 units; a 14th pair would need units 127 and 128, so only
    // its high half would fit, and the cut drops the whole pair.
    EXPECT_EQ(
        cut, std::wstring(100, L'a') + [] {
            std::wstring pairs;
            for (int i = 0; i < 13; ++i) {
                pairs += L"\U0001F600";
            }
            return pairs;
        }());
    // The re-add after the taskbar returns carries the same cut tooltip.
    EXPECT_EQ(std::wstring(calls[6].data.szTip), cut);
}

} // namespace
} // namespace velmora::platform

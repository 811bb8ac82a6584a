/*
 * Drives Win32Menu and Win32TrayIcon with real menus on the Wine desktop. Items are appended or
 * replaced as a whole through set_entries, and activate maps a command id back to the item's
 * string id through the callback given to create. An open pop-up holds this thread in the menu's
 * own loop. Thread timers set beforehand therefore act inside that loop, either posting keys to
 * the pop-up or ending it. Tests clear the shared globals g_chosen and g_keys_to_send or set them
 * before use.
 */
#include "desktop_required.h"
#include "platform/win32/menu_win32.h"
#include "platform/win32/tray_win32.h"
#include "platform/win32/window_win32.h"

#include "message_pump.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

std::vector<std::string> g_chosen;
std::vector<UINT> g_keys_to_send;

std::unique_ptr<Win32Menu> tray_menu() {
    // The callback records each chosen item's string id in g_chosen. show is appended before quit,
    // so show gets the first command id.
    auto menu = Win32Menu::create([](std::string const& id) { g_chosen.push_back(id); });
    EXPECT_TRUE(menu.has_value());
    EXPECT_TRUE((*menu)->append({"show", "显示工作台", true}));
    EXPECT_TRUE((*menu)->append({"quit", "退出", true}));
    return std::move(*menu);
}

std::unique_ptr<Win32TrayIcon> icon_with(Win32Menu& menu) {
    auto icon = Win32TrayIcon::create([](TrayEvent const&) {},
                                      [](HWND, UINT) { return std::optional<RECT>(); });
    EXPECT_TRUE(icon.has_value());
    (*icon)->set_menu(&menu);
    return std::move(*icon);
}

// Runs inside the menu's own loop.
void CALLBACK end_menu(HWND, UINT, UINT_PTR timer, DWORD) {
    // The timer has no window and kills itself before acting, so it fires once. EndMenu then
    // closes whatever menu is open on this thread.
    KillTimer(nullptr, timer);
    EndMenu();
}

void CALLBACK press_keys(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    // #32768 is the system class of pop-up menu windows. The keys are posted rather than sent, so
    // the menu's loop handles them in order.
    HWND const popup = FindWindowW(L"#32768", nullptr);
    for (UINT key : g_keys_to_send) {
        PostMessageW(popup, WM_KEYDOWN, key, 0);
    }
    // Never left open when the keys went astray.
    SetTimer(nullptr, 0, 3000, end_menu);
}

TEST(Win32Menu, ItemsKeepTheirTextsOrderAndState) {
    auto menu = Win32Menu::create({});
    ASSERT_TRUE(menu);
    ASSERT_TRUE((*menu)->append({"show", "显示工作台", true}));
    ASSERT_TRUE((*menu)->append({"off", "", false}));
    HMENU const handle = (*menu)->handle();
    ASSERT_EQ(GetMenuItemCount(handle), 2);
    wchar_t text[32] = {};
    GetMenuStringW(handle, 0, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, L"\u663e\u793a\u5de5\u4f5c\u53f0");
    EXPECT_FALSE(GetMenuState(handle, 0, MF_BYPOSITION) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(handle, 1, MF_BYPOSITION) & MF_GRAYED);
}

TEST(Win32Menu, ActivationReportsTheItemIdAndIgnoresOtherCommands) {
    g_chosen.clear();
    auto menu = tray_menu();
    // Command ids start at 1 in append order, so 2 is quit and 1 is show, which gives this order.
    // 0, 3 and 0xFFFF match no item and are dropped.
    for (UINT command : {0u, 2u, 1u, 3u, 0xFFFFu}) {
        menu->activate(command);
    }
    EXPECT_EQ(g_chosen, (std::vector<std::string>{"quit", "show"}));
}

TEST(Win32Menu, APopUpEndedFromOutsideReportsNothing) {
    g_chosen.clear();
    auto menu = tray_menu();
    auto icon = icon_with(*menu);
    SetTimer(nullptr, 0, 300, end_menu);
    icon->pop_up_menu();
    // Pumping lets anything the menu left queued arrive before g_chosen is checked.
    testing::pump_messages();
    EXPECT_TRUE(g_chosen.empty());
}

TEST(Win32Menu, AnItemChosenInThePopUpIsReportedByItsId) {
    g_chosen.clear();
    auto menu = tray_menu();
    auto icon = icon_with(*menu);
    // From no selection, the first Down selects show and the second selects quit; Enter then
    // chooses it.
    g_keys_to_send = {VK_DOWN, VK_DOWN, VK_RETURN};
    SetTimer(nullptr, 0, 300, press_keys);
    icon->pop_up_menu();
    testing::pump_messages();
    EXPECT_EQ(g_chosen, std::vector<std::string>{"quit"});
}

bool g_popup_seen = false;

// Runs inside a menu's loop, if one opened: notes the open pop-up and ends it.
void CALLBACK note_popup_and_end_menu(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    HWND const popup = FindWindowW(L"#32768", nullptr);
    g_popup_seen = popup && IsWindowVisible(popup);
    EndMenu();
}

TEST(Win32Menu, WithoutAMenuNothingPopsUp) {
    auto icon = Win32TrayIcon::create([](TrayEvent const&) {});
    ASSERT_TRUE(icon);
    g_popup_seen = false;
    UINT_PTR const timer = SetTimer(nullptr, 0, 300, note_popup_and_end_menu);
    // An opened menu holds the call until the timer ends it, and the timer notes it.
    (*icon)->pop_up_menu();
    // When no menu opened, pop_up_menu returned at once and the timer is still pending. Killing it
    // stops it firing during a later test.
    KillTimer(nullptr, timer);
    EXPECT_FALSE(g_popup_seen);
    HWND const popup = FindWindowW(L"#32768", nullptr);
    EXPECT_FALSE(popup && IsWindowVisible(popup));
}

} // namespace
} // namespace velmora::platform

namespace velmora::platform {
namespace {

// The text is cut at 63 characters by the buffer size.
std::wstring item_text(HMENU menu, UINT position) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, position, text, 64, MF_BYPOSITION);
    return text;
}

TEST(Win32Menu, EntriesReplaceTheMenuWithSeparatorsSubmenusMarksAndShortcuts) {
    g_chosen.clear();
    auto menu = tray_menu();
    std::vector<MenuEntry> const entries{
        {.kind = MenuEntryKind::Check, .id = "mute", .text = "静音", .checked = true},
        {.kind = MenuEntryKind::Separator},
        {.kind = MenuEntryKind::Submenu,
         .text = "More",
         .children = {{.id = "about", .text = "About", .enabled = false}}},
        {.id = "quit",
         .text = "Quit",
         .accelerator = Accelerator{static_cast<std::uint8_t>(Modifier::Control) |
                                        static_cast<std::uint8_t>(Modifier::Shift),
                                    "Q"}},
    };
    ASSERT_TRUE(menu->set_entries(entries));
    HMENU const handle = menu->handle();
    ASSERT_EQ(GetMenuItemCount(handle), 4);
    EXPECT_TRUE(GetMenuState(handle, 0, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(handle, 1, MF_BYPOSITION) & MF_SEPARATOR);
    HMENU const submenu = GetSubMenu(handle, 2);
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(item_text(submenu, 0), L"About");
    EXPECT_TRUE(GetMenuState(submenu, 0, MF_BYPOSITION) & MF_GRAYED);
    // The accelerator appears only as text after a tab, in the form Ctrl+Shift+Q.
    EXPECT_EQ(item_text(handle, 3), L"Quit\tCtrl+Shift+Q");

    // Command ids follow the order of the items, submenus included.
    UINT const mute = GetMenuItemID(handle, 0);
    // Activating a check item reports its id and also clears its mark.
    menu->activate(mute);
    EXPECT_FALSE(GetMenuState(handle, 0, MF_BYPOSITION) & MF_CHECKED);
    // The submenu's item is greyed out, yet activating it by id still reports about.
    menu->activate(GetMenuItemID(submenu, 0));
    menu->activate(GetMenuItemID(handle, 3));
    EXPECT_EQ(g_chosen, (std::vector<std::string>{"mute", "about", "quit"}));

    // Replaced as a whole: nothing of the earlier entries stays.
    ASSERT_TRUE(menu->set_entries({}));
    EXPECT_EQ(GetMenuItemCount(handle), 0);
    // After the replacement, the old mute id matches nothing, so g_chosen stays at three entries.
    menu->activate(mute);
    EXPECT_EQ(g_chosen.size(), 3u);
}

// Keeps the window open when asked to close and ignores every other event; a listener is needed
// only to create the window.
class SilentListener final : public WindowListener {
public:
    CloseResponse on_close_requested() override { return CloseResponse::Keep; }
    void on_focus_changed(Focus) override {}
    void on_destroyed() override {}
};

TEST(Win32Menu, PopsUpOnlyOverAShownWindowAndReportsTheChosenItem) {
    g_chosen.clear();
    auto menu = tray_menu();
    SilentListener listener;
    auto window = Win32Window::create({.title = "menu", .inner_size = {300, 200}}, listener);
    ASSERT_TRUE(window);
    // The window exists but is not shown, so pop_up refuses at once and answers false without
    // opening a loop.
    EXPECT_FALSE(menu->pop_up(**window, Point{10, 10}));

    (*window)->show();
    testing::pump_messages();
    g_keys_to_send = {VK_DOWN, VK_DOWN, VK_RETURN};
    SetTimer(nullptr, 0, 300, press_keys);
    // The choice is reported before pop_up returns, so g_chosen is checked without pumping first.
    EXPECT_TRUE(menu->pop_up(**window, Point{10, 10}));
    EXPECT_EQ(g_chosen, std::vector<std::string>{"quit"});
}

} // namespace
} // namespace velmora::platform

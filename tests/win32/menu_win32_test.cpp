#include "desktop_required.h"
#include "platform/win32/menu_win32.h"
#include "platform/win32/tray_win32.h"

#include "message_pump.h"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

std::vector<std::string> g_chosen;
std::vector<UINT> g_keys_to_send;

std::unique_ptr<Win32Menu> tray_menu() {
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
    KillTimer(nullptr, timer);
    EndMenu();
}

void CALLBACK press_keys(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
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
    testing::pump_messages();
    EXPECT_TRUE(g_chosen.empty());
}

TEST(Win32Menu, AnItemChosenInThePopUpIsReportedByItsId) {
    g_chosen.clear();
    auto menu = tray_menu();
    auto icon = icon_with(*menu);
    g_keys_to_send = {VK_DOWN, VK_DOWN, VK_RETURN};
    SetTimer(nullptr, 0, 300, press_keys);
    icon->pop_up_menu();
    testing::pump_messages();
    EXPECT_EQ(g_chosen, std::vector<std::string>{"quit"});
}

TEST(Win32Menu, WithoutAMenuNothingPopsUp) {
    auto icon = Win32TrayIcon::create([](TrayEvent const&) {});
    ASSERT_TRUE(icon);
    (*icon)->pop_up_menu(); // returns at once
}

} // namespace
} // namespace velmora::platform

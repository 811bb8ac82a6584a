// The whole shell under Wine with the scripted engine in place of the runtime: start-up through
// the setup hook, close to the tray and back by a tray click, the page's first calls, and "quit"
// from the tray menu.
#include "child_process.h"
#include "config/compiled_app.h"
#include "desktop_required.h"
#include "platform/win32/tray_win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstdio>
#include <functional>

namespace {

using ::testing::HasSubstr;
using velmora::platform::Win32TrayIcon;
using velmora::testing::Child;
using velmora::testing::wait_until;
using velmora::testing::window_of;

// The id of the first tray icon a process makes.
constexpr UINT TRAY_ID = 1;

bool icon_present(HWND tray) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = tray;
    data.uID = TRAY_ID;
    return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void press(std::initializer_list<WORD> down, std::initializer_list<WORD> up) {
    std::vector<INPUT> inputs;
    for (auto list :
         {std::pair{down, 0ul}, std::pair{up, static_cast<unsigned long>(KEYEVENTF_KEYUP)}}) {
        for (WORD key : list.first) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = key;
            input.ki.dwFlags = list.second;
            inputs.push_back(input);
        }
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// What the notification area hands the icon's window for a mouse message over the icon.
void over_the_icon(HWND tray, UINT mouse_message) {
    PostMessageW(tray, Win32TrayIcon::CALLBACK_MESSAGE, TRAY_ID, mouse_message);
}

void left_click_at(POINT point) {
    SetCursorPos(point.x, point.y);
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

std::string line_with(std::string const& text, std::string const& start) {
    auto const at = text.find(start);
    if (at == std::string::npos) {
        return {};
    }
    return text.substr(at, text.find('\n', at) - at);
}

std::string fnv1a_of_page() {
    auto const page = velmora::config::make_asset_table()->get("/index.html");
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t byte : *page) {
        hash = (hash ^ byte) * 16777619u;
    }
    char text[32];
    std::snprintf(text, sizeof text, "size=%zu hash=%08x", page->size(), hash);
    return text;
}

TEST(ShellEndToEnd, LivesInTheTrayHidesOnEveryCloseAnswersThePageAndQuitsFromTheMenu) {
    auto const program =
        velmora::testing::build_folder() / "tests" / "win32" / "pellamo-seat-scripted.exe";
    Child child;
    ASSERT_TRUE(velmora::testing::start(program, child)) << program.string();
    auto const running = [&] {
        return WaitForSingleObject(child.process.hProcess, 0) == WAIT_TIMEOUT;
    };

    // The page plays once the setup hook has run and the loop has taken the requests it queued.
    std::string report;
    ASSERT_TRUE(velmora::testing::read_until(child.error_stream, report, "page: evaluated", 60000))
        << report;
    HWND const tray = window_of(child, L"VelmoraTrayIcon");
    ASSERT_NE(tray, nullptr);
    EXPECT_TRUE(icon_present(tray));
    HWND const main = window_of(child, L"VelmoraWindow");
    ASSERT_NE(main, nullptr);
    wchar_t title[64] = {};
    GetWindowTextW(main, title, 64);
    EXPECT_EQ(std::wstring(title), L"Velmora 坐席工作台");
    ASSERT_TRUE(wait_until([&] { return IsWindowVisible(main) != FALSE; }));

    // A press of the left button over the icon is a click: it brings the hidden window back and
    // to the front, and opens no menu.
    auto const show_by_tray_click = [&] {
        over_the_icon(tray, WM_LBUTTONDOWN);
        EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == main; }, 10000));
        EXPECT_EQ(window_of(child, L"#32768"), nullptr);
        return IsWindowVisible(main) != FALSE;
    };
    struct Close {
        char const* how;
        std::function<void()> send;
    };
    Close const closes[] = {
        {"WM_CLOSE",
         [&] {
             PostMessageW(main, WM_CLOSE, 0, 0);
         }},
        {"SC_CLOSE",
         [&] {
             PostMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
         }},
        {"Alt+F4",
         [&] {
             wait_until([&] { return GetForegroundWindow() == main; }, 5000);
             press({VK_MENU, VK_F4}, {VK_F4, VK_MENU});
         }},
    };
    for (auto const& close : closes) {
        SCOPED_TRACE(close.how);
        close.send();
        EXPECT_TRUE(wait_until([&] { return !IsWindowVisible(main); }, 10000));
        ASSERT_TRUE(running()) << velmora::testing::read_all(child.error_stream);
        EXPECT_TRUE(IsWindow(main));
        EXPECT_TRUE(show_by_tray_click());
    }

    // A right click: the menu pops up on the release, and its second item, "quit", chosen with
    // the left button, ends the shell.
    over_the_icon(tray, WM_RBUTTONDOWN);
    over_the_icon(tray, WM_RBUTTONUP);
    HWND menu = nullptr;
    ASSERT_TRUE(wait_until(
        [&] {
            menu = window_of(child, L"#32768");
            return menu && IsWindowVisible(menu);
        },
        10000));
    RECT area{};
    GetWindowRect(menu, &area);
    left_click_at({(area.left + area.right) / 2, area.top + (area.bottom - area.top) * 3 / 4});
    ASSERT_EQ(WaitForSingleObject(child.process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeProcess(child.process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(icon_present(tray));

    // Line ends are the error stream's own concern, tested where it is made.
    report += velmora::testing::read_all(child.error_stream);
    std::erase(report, '\r');
    // The shell took its icon out of the notification area itself, once.
    EXPECT_THAT(report, HasSubstr("tray: icon removed=1\n"));
    EXPECT_EQ(report.find("tray: icon removed"), report.rfind("tray: icon removed"));
    // The local asset, as the asset protocol serves it on the local origin.
    EXPECT_THAT(line_with(report, "page: asset"),
                HasSubstr("status=200 completions=1 headers=Content-Type: text/html||"
                          "Access-Control-Allow-Origin: http://velmora.localhost " +
                          fnv1a_of_page()));
    // The remote page's call is refused, once.
    EXPECT_THAT(line_with(report, "page: refused"), HasSubstr("status=200 completions=1"));
    EXPECT_THAT(line_with(report, "page: refused"), HasSubstr("Velmora-Response: error"));
    EXPECT_THAT(line_with(report, "page: refused"),
                HasSubstr("body=\"Command plugin:window|show not allowed by ACL\""));
    // A wrong key gets no answer, and its one line.
    EXPECT_EQ(line_with(report, "page: wrong-key"), "page: wrong-key answered=0 let_go=1");
    EXPECT_THAT(report, HasSubstr("bridge: a call with a wrong invoke key was dropped\n"));
    EXPECT_EQ(report.find("-wrong-key-of-twenty"), std::string::npos);
    // The posted call, with the page's remote address as its source, is refused to its error
    // callback.
    EXPECT_THAT(line_with(report, "page: evaluated"), HasSubstr("4"));
    EXPECT_THAT(line_with(report, "page: evaluated"),
                HasSubstr("Command plugin:window|show not allowed by ACL"));
}

} // namespace

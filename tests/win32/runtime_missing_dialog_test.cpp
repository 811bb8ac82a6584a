#include "desktop_required.h"
#include "platform/win32/runtime_missing_dialog.h"
#include "platform/win32/web_engine.h"
#include "platform/win32/webview_runtime.h"
#include "platform/win32/window_win32.h"

#include "platform/web_view.h"

#include <commctrl.h>
#include <cwchar>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace velmora::platform {
namespace {

// What the timer saw of the dialog before it pressed OK.
struct Seen {
    HWND dialog = nullptr;
    HWND owner = nullptr;
    std::wstring title;
    std::vector<std::wstring> texts;
    std::vector<std::wstring> buttons;
    int timer_calls = 0;
};
Seen g_seen;

std::wstring text_of(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

BOOL CALLBACK read_child(HWND child, LPARAM) {
    wchar_t class_name[64] = {};
    GetClassNameW(child, class_name, 64);
    std::wstring const name = class_name;
    if (name == L"Button") {
        g_seen.buttons.push_back(text_of(child));
    } else if (!text_of(child).empty()) {
        g_seen.texts.push_back(text_of(child));
    }
    return TRUE;
}

BOOL CALLBACK find_dialog(HWND window, LPARAM) {
    if (IsWindowVisible(window) && text_of(window) == L"Error") {
        g_seen.dialog = window;
        return FALSE;
    }
    return TRUE;
}

// Runs inside the dialog's own loop: reads what it shows, then presses OK.
void CALLBACK read_and_press_ok(HWND, UINT, UINT_PTR timer, DWORD) {
    ++g_seen.timer_calls;
    EnumThreadWindows(GetCurrentThreadId(), find_dialog, 0);
    if (!g_seen.dialog) {
        return; // not up yet
    }
    KillTimer(nullptr, timer);
    g_seen.title = text_of(g_seen.dialog);
    g_seen.owner = GetWindow(g_seen.dialog, GW_OWNER);
    EnumChildWindows(g_seen.dialog, read_child, 0);
    SendMessageW(g_seen.dialog, TDM_CLICK_BUTTON, IDOK, 0);
}

bool contains(std::vector<std::wstring> const& texts, std::wstring const& part) {
    for (auto const& text : texts) {
        if (text.find(part) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

TEST(RuntimeMissingDialog, ShowsTheErrorWithTheDownloadLinkAndOneOkButton) {
    g_seen = {};
    SetTimer(nullptr, 0, 200, read_and_press_ok);
    show_runtime_missing_dialog();
    ASSERT_NE(g_seen.dialog, nullptr) << "the dialog never showed";
    EXPECT_EQ(g_seen.title, L"Error");
    EXPECT_EQ(g_seen.owner, nullptr);
    EXPECT_EQ(g_seen.buttons, std::vector<std::wstring>{L"OK"});
    std::wstring const page = WEBVIEW_DOWNLOAD_PAGE;
    EXPECT_TRUE(contains(g_seen.texts, L"Could not find the WebView2 Runtime."));
    EXPECT_TRUE(contains(g_seen.texts, L"<A HREF=\"" + page + L"\">" + page + L"</A>"));
    EXPECT_TRUE(contains(g_seen.texts, L"You may have it installed on another user account, but "
                                       L"it is not available for this one."));
    EXPECT_FALSE(IsWindow(g_seen.dialog));
}

// What the timer saw when it asked the dialog to close as its close box does.
struct Closing {
    HICON icon = nullptr;
    bool asked = false;
    int calls_after_asking = 0;
};
Closing g_closing;

BOOL CALLBACK read_icon(HWND child, LPARAM) {
    if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        g_closing.icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    }
    return TRUE;
}

// Reads the dialog's icon and sends WM_CLOSE; should the dialog stay, presses OK a second later
// so that the test ends.
void CALLBACK read_and_close(HWND, UINT, UINT_PTR timer, DWORD) {
    g_seen.dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_dialog, 0);
    if (!g_seen.dialog) {
        return;
    }
    if (!g_closing.asked) {
        EnumChildWindows(g_seen.dialog, read_icon, 0);
        g_closing.asked = true;
        PostMessageW(g_seen.dialog, WM_CLOSE, 0, 0);
    } else if (++g_closing.calls_after_asking >= 5) {
        KillTimer(nullptr, timer);
        SendMessageW(g_seen.dialog, TDM_CLICK_BUTTON, IDOK, 0);
    }
}

TEST(RuntimeMissingDialog, ShowsTheErrorIconAndClosesLikeOkFromItsCloseBox) {
    g_seen = {};
    g_closing = {};
    UINT_PTR const timer = SetTimer(nullptr, 0, 200, read_and_close);
    show_runtime_missing_dialog();
    KillTimer(nullptr, timer);
    ASSERT_TRUE(g_closing.asked) << "the dialog never showed";
    // Cancellation is allowed: WM_CLOSE ends the dialog without a press of OK.
    EXPECT_EQ(g_closing.calls_after_asking, 0);
    EXPECT_EQ(g_closing.icon, LoadIconW(nullptr, IDI_ERROR));
}

TEST(WebViewRuntime, OnlyARealVersionCountsAsInstalled) {
    struct Case {
        wchar_t const* version;
        bool installed;
    };
    Case const cases[] = {
        {L"", false},       {L"0.0.0.0", false},      {L"0", false},
        {L"...", false},    {L"120.0.2210.91", true}, {L"1.0.0.0", true},
        {L"0.0.0.1", true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.version)));
        EXPECT_EQ(names_installed_runtime(c.version), c.installed);
    }
}

class : public WindowListener {
    CloseResponse on_close_requested() override { return CloseResponse::Close; }
    void on_focus_changed(Focus) override {}
    void on_destroyed() override {}
} g_listener;

// A web view made in a hidden window of its own; OK is pressed on any dialog that shows meanwhile.
struct WebViewAttempt {
    std::unique_ptr<Win32Window> window;
    Result<std::unique_ptr<WebView>> web_view = make_error("no window");
};

WebViewAttempt try_web_view() {
    WebViewAttempt attempt;
    WindowOptions options;
    options.inner_size = {100, 100};
    auto window = Win32Window::create(options, g_listener);
    if (!window) {
        return attempt;
    }
    attempt.window = std::move(*window);
    g_seen = {};
    UINT_PTR const timer = SetTimer(nullptr, 0, 200, read_and_press_ok);
    attempt.web_view = create_web_view(*attempt.window, WebViewOptions{});
    KillTimer(nullptr, timer);
    return attempt;
}

// Wine has no WebView2 runtime: the dialog comes first, then the runtime error.
TEST(WebViewRuntime, WithoutARuntimeTheWebViewFailsAfterTheDialog) {
    ASSERT_FALSE(webview_runtime_installed());
    auto const attempt = try_web_view();
    ASSERT_NE(attempt.window, nullptr);
    ASSERT_FALSE(attempt.web_view);
    EXPECT_EQ(attempt.web_view.error().message,
              "runtime error: Could not find the webview runtime, make sure it is installed");
    EXPECT_NE(g_seen.dialog, nullptr);
    EXPECT_FALSE(attempt.window->is_visible());
}

// The runtime's updater records the installed version under its client key: for the machine in
// the registry's 32-bit view, for one user in the user's own. Each test records a runtime in the
// prefix and leaves none behind.
class RecordedRuntime : public ::testing::Test {
protected:
    struct Record {
        HKEY root;
        REGSAM view;
    };
    static inline Record const MACHINE{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY};
    static inline Record const USER{HKEY_CURRENT_USER, 0};

    void SetUp() override {
        forget_all();
        ASSERT_FALSE(webview_runtime_installed());
    }
    void TearDown() override { forget_all(); }

    static void record(Record where, wchar_t const* version) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(where.root, CLIENT_KEY, 0, nullptr, 0, KEY_SET_VALUE | where.view,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        auto const bytes = static_cast<DWORD>((std::wcslen(version) + 1) * sizeof(wchar_t));
        EXPECT_EQ(
            RegSetValueExW(key, L"pv", 0, REG_SZ, reinterpret_cast<BYTE const*>(version), bytes),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }

    static void forget_all() {
        for (Record where : {MACHINE, USER}) {
            RegDeleteKeyExW(where.root, CLIENT_KEY, where.view, 0);
        }
    }

private:
    static constexpr wchar_t CLIENT_KEY[] =
        L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
};

TEST_F(RecordedRuntime, TheEngineWithoutAnAdapterSaysARecordedRuntimeIsInstalled) {
    struct Case {
        char const* where;
        Record record;
        wchar_t const* version;
        bool installed;
    };
    Case const cases[] = {
        {"machine", MACHINE, L"120.0.2210.91", true},
        {"user", USER, L"120.0.2210.91", true},
        {"machine, uninstalled", MACHINE, L"0.0.0.0", false},
        {"user, uninstalled", USER, L"", false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.where);
        forget_all();
        record(c.record, c.version);
        EXPECT_EQ(linked_web_engine().runtime_installed(), c.installed);
    }
}

// With a runtime recorded the dialog stays away: the web view fails with the engine's own error.
TEST_F(RecordedRuntime, NoDialogShowsAndTheWebViewFailsWithTheEnginesError) {
    record(USER, L"120.0.2210.91");
    auto const attempt = try_web_view();
    ASSERT_NE(attempt.window, nullptr);
    ASSERT_FALSE(attempt.web_view);
    EXPECT_EQ(attempt.web_view.error().message,
              "runtime error: a WebView2 runtime is installed, but this build of the shell cannot "
              "host web views");
    EXPECT_EQ(g_seen.dialog, nullptr);
}

} // namespace
} // namespace velmora::platform

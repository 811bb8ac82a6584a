// The product executable as a person meets it on a machine without the WebView2 runtime.
#include "child_process.h"
#include "desktop_required.h"
#include <windows.h>

#include <commctrl.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using velmora::testing::Child;
using velmora::testing::read_all;
using velmora::testing::start;

std::filesystem::path shell_executable() {
    return velmora::testing::build_folder() / "src" / "pellamo-seat.exe";
}

// Result of one sweep of the top-level windows: dialog is a visible window of the process titled
// "Error", and other_visible counts its other visible windows.
struct Search {
    DWORD process_id;
    HWND dialog = nullptr;
    int other_visible = 0;
};

// EnumWindows callback; it always returns TRUE so every window is visited, and if two windows
// match, the last one wins.
BOOL CALLBACK look_at(HWND window, LPARAM data) {
    auto& search = *reinterpret_cast<Search*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search.process_id || !IsWindowVisible(window)) {
        return TRUE;
    }
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    if (std::wstring(title) == L"Error") {
        search.dialog = window;
    } else {
        ++search.other_visible;
    }
    return TRUE;
}

// Polls every 100 ms for up to 600 tries, about a minute. It returns early when the dialog shows
// or the process has ended, in which case dialog may be null; on timeout it gives an empty search.
Search wait_for_dialog(DWORD process_id, HANDLE process) {
    for (int tries = 0; tries < 600; ++tries) {
        Search search{process_id};
        EnumWindows(look_at, reinterpret_cast<LPARAM>(&search));
        if (search.dialog || WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
            return search;
        }
        Sleep(100);
    }
    return Search{process_id};
}

TEST(ShellExecutable, WithoutAWebViewRuntimeShowsTheDialogThenEndsWith101) {
    auto const program = shell_executable();
    ASSERT_TRUE(std::filesystem::exists(program)) << program.string();
    Child child;
    ASSERT_TRUE(start(program, child));

    Search const found = wait_for_dialog(child.process.dwProcessId, child.process.hProcess);
    if (!found.dialog) {
        TerminateProcess(child.process.hProcess, 1);
        FAIL() << "no dialog; the shell wrote: " << read_all(child.error_stream);
    }
    EXPECT_EQ(found.other_visible, 0) << "a window of the shell showed before the dialog";
    // A dialog with no owner confirms the shell had no window of its own to attach it to.
    EXPECT_EQ(GetWindow(found.dialog, GW_OWNER), nullptr);
    // The dialog holds the shell until it is closed.
    EXPECT_EQ(WaitForSingleObject(child.process.hProcess, 500), static_cast<DWORD>(WAIT_TIMEOUT));

    // TDM_CLICK_BUTTON with IDOK presses the task dialog's OK button as a user would.
    SendMessageW(found.dialog, TDM_CLICK_BUTTON, IDOK, 0);
    ASSERT_EQ(WaitForSingleObject(child.process.hProcess, 30000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(child.process.hProcess, &code);
    EXPECT_EQ(code, 101u);
    std::string const report = read_all(child.error_stream);
    EXPECT_NE(report.find("Failed to setup app: runtime error: Could not find the webview "
                          "runtime, make sure it is installed"),
              std::string::npos)
        << report;
    // Lines end with a bare line feed, not the C run time's text-mode CR LF.
    EXPECT_EQ(report.find('\r'), std::string::npos) << report;
    EXPECT_TRUE(report.ends_with('\n')) << report;
}

// Reads the first 4096 bytes of the image, which must hold the DOS header and the 64-bit NT
// headers.
TEST(ShellExecutable, TheFirstThreadReservesTheDefaultMebibyteOfStack) {
    std::ifstream file(shell_executable(), std::ios::binary);
    std::vector<char> head(4096);
    ASSERT_TRUE(file.read(head.data(), static_cast<std::streamsize>(head.size())));
    IMAGE_DOS_HEADER dos{};
    std::memcpy(&dos, head.data(), sizeof dos);
    // e_lfanew is the file offset of the NT headers; the check keeps the copy below inside the
    // bytes read.
    ASSERT_LE(static_cast<std::size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64), head.size());
    IMAGE_NT_HEADERS64 headers{};
    std::memcpy(&headers, head.data() + dos.e_lfanew, sizeof headers);
    ASSERT_EQ(headers.Signature, IMAGE_NT_SIGNATURE);
    // 1024 * 1024 = 1,048,576 bytes reserved.
    EXPECT_EQ(headers.OptionalHeader.SizeOfStackReserve, 1024u * 1024u);
}

} // namespace

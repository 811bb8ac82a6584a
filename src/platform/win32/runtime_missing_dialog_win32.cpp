/*
 * Shows a task dialog saying the WebView2 runtime is missing, with a link to the download page.
 * The callback hands a clicked link to the shell's open verb. TaskDialogIndirect blocks until the
 * dialog is closed.
 */
#include "platform/win32/runtime_missing_dialog.h"

#include <string>
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

namespace velmora::platform {
namespace {

std::wstring content_text() {
    std::wstring const page = WEBVIEW_DOWNLOAD_PAGE;
    // The anchor markup becomes a link only because TDF_ENABLE_HYPERLINKS is set. The page serves
    // as both the target and the visible text.
    return L"Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it "
           L"from <A HREF=\"" +
           page + L"\">" + page +
           L"</A>\n\nYou may have it installed on another user account, but it is not available "
           L"for this one.\n";
}

HRESULT CALLBACK on_notification(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    if (notification == TDN_HYPERLINK_CLICKED) {
        // For this notification, lparam points to the clicked link's HREF text.
        ShellExecuteW(nullptr, L"open", reinterpret_cast<wchar_t const*>(lparam), nullptr, nullptr,
                      SW_SHOWNORMAL);
    }
    // Answering S_OK to every notification lets the dialog go on as it normally would.
    return S_OK;
}

} // namespace

void show_runtime_missing_dialog() {
    // Kept in a local because the config holds only a pointer to its text, which must outlive the
    // call.
    std::wstring const content = content_text();
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    // Cancellation lets Esc and the close box dismiss a dialog that has only an OK button.
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = L"Error";
    config.pszMainIcon = TD_ERROR_ICON;
    config.pszContent = content.c_str();
    config.pfCallback = on_notification;
    // OK, Esc and the close box all end it the same way, so which one it was does not matter.
    TaskDialogIndirect(&config, nullptr, nullptr, nullptr);
}

} // namespace velmora::platform

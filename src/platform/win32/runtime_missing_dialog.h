#pragma once

namespace velmora::platform {

// Microsoft's download page for the WebView2 runtime: the dialog's link target and text.
inline constexpr wchar_t WEBVIEW_DOWNLOAD_PAGE[] =
    L"https://developer.microsoft.com/microsoft-edge/webview2/";

// Shows, without an owner, the task dialog saying that no WebView2 runtime was found, and
// returns once the user has closed it. A click on its link opens the download page in the
// default browser and leaves the dialog open. Loop thread.
void show_runtime_missing_dialog();

} // namespace velmora::platform

#pragma once

#include <string_view>

namespace velmora::platform {

// Whether a WebView2 runtime is registered for this user or for the machine, as its updater
// records it. Any thread.
bool webview_runtime_installed();

// A recorded version names an installed runtime unless it is empty or all zeros.
bool names_installed_runtime(std::wstring_view version);

} // namespace velmora::platform

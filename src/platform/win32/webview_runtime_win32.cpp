#include "platform/win32/webview_runtime.h"

#include <string>
#include <windows.h>

namespace velmora::platform {
namespace {

// The updater's client key of the WebView2 runtime; its value "pv" is the installed version.
constexpr wchar_t CLIENT_KEY[] =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr wchar_t VERSION_VALUE[] = L"pv";

std::wstring registered_version(HKEY root, DWORD view) {
    wchar_t version[64];
    DWORD size = sizeof version;
    if (RegGetValueW(root, CLIENT_KEY, VERSION_VALUE, RRF_RT_REG_SZ | view, nullptr, version,
                     &size) != ERROR_SUCCESS) {
        return {};
    }
    return version;
}

} // namespace

bool names_installed_runtime(std::wstring_view version) {
    return !version.empty() && version.find_first_not_of(L"0.") != std::wstring_view::npos;
}

bool webview_runtime_installed() {
    // The machine-wide runtime is a 32-bit program's key; a per-user one lives in the user's.
    return names_installed_runtime(registered_version(HKEY_LOCAL_MACHINE, RRF_SUBKEY_WOW6432KEY)) ||
           names_installed_runtime(registered_version(HKEY_CURRENT_USER, 0));
}

} // namespace velmora::platform

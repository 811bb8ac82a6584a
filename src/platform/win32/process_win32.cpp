#include "platform/process.h"

#include "platform/win32/error_win32.h"
#include "platform/win32/text_win32.h"

#include <windows.h>

#include <string>

namespace velmora::platform {
namespace {

// Paths may exceed MAX_PATH; beyond this the system has no longer ones.
constexpr DWORD LONGEST_PATH = 32768;

} // namespace

Result<std::string> current_executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        DWORD const length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return std::unexpected(win32::last_error());
        }
        // A result that fills the whole buffer may be cut short.
        if (length < path.size()) {
            path.resize(length);
            return win32::to_utf8(path);
        }
        if (path.size() >= LONGEST_PATH) {
            return std::unexpected(win32::error_from_code(ERROR_INSUFFICIENT_BUFFER));
        }
        path.resize(path.size() * 2);
    }
}

char path_separator() {
    return '\\';
}

char path_list_delimiter() {
    return ';';
}

} // namespace velmora::platform

#include "platform/system.h"

#include "platform/win32/error_win32.h"
#include "platform/win32/known_folder_win32.h"
#include "platform/win32/text_win32.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace velmora::platform {
namespace {

struct ErrorKind {
    DWORD code;
    char const* name;
};

// The kinds a Win32 error is sorted into in reports.
constexpr ErrorKind ERROR_KINDS[] = {
    {ERROR_FILE_NOT_FOUND, "NotFound"},
    {ERROR_PATH_NOT_FOUND, "NotFound"},
    {ERROR_ACCESS_DENIED, "PermissionDenied"},
    {ERROR_NOT_ENOUGH_MEMORY, "OutOfMemory"},
    {ERROR_OUTOFMEMORY, "OutOfMemory"},
    {ERROR_INVALID_PARAMETER, "InvalidInput"},
    {ERROR_FILE_EXISTS, "AlreadyExists"},
    {ERROR_ALREADY_EXISTS, "AlreadyExists"},
    {ERROR_DISK_FULL, "StorageFull"},
    {ERROR_INVALID_NAME, "InvalidFilename"},
    {ERROR_FILENAME_EXCED_RANGE, "InvalidFilename"},
    {ERROR_DIRECTORY, "NotADirectory"},
    {ERROR_CALL_NOT_IMPLEMENTED, "Unsupported"},
    {ERROR_TIMEOUT, "TimedOut"},
    {WAIT_TIMEOUT, "TimedOut"},
};

char const* kind_name(DWORD code) {
    for (auto const& kind : ERROR_KINDS) {
        if (kind.code == code) {
            return kind.name;
        }
    }
    return "Uncategorized";
}

} // namespace

Result<std::filesystem::path> local_data_folder() {
    return win32::known_folder_path(FOLDERID_LocalAppData);
}

std::string_view os_name() {
    return "windows";
}

// WebView2 serves custom protocols only under http(s) host names.
std::string_view local_origin() {
    return "http://velmora.localhost";
}

std::string os_error_text(int code) {
    return win32::error_from_code(static_cast<DWORD>(code)).message;
}

std::string os_error_debug_text(int code) {
    DWORD const system_code = static_cast<DWORD>(code);
    return "Os { code: " + std::to_string(code) + ", kind: " + kind_name(system_code) +
           ", message: \"" + win32::system_message(system_code) + "\" }";
}

} // namespace velmora::platform

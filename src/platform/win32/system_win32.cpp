/*
 * Supplies the Windows answers to the system queries: the local data folder, folder creation, the
 * OS name, the local origin and error texts. create_folder walks up from the target to the first
 * ancestor that exists, then creates each missing folder from the top down. Error texts come from
 * the win32 helpers; the debug form adds a kind name looked up in ERROR_KINDS.
 */
#include "platform/system.h"

#include "platform/win32/error_win32.h"
#include "platform/win32/known_folder_win32.h"
#include "platform/win32/text_win32.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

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

// A linear search in which the first match wins. Several codes share one kind, and any code not
// listed is reported as "Uncategorized".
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

// The system's own calls rather than std::filesystem's, whose errors on this C run time are C
// library numbers (or its own checks) that no Win32 message fits.
Result<void> create_folder(std::filesystem::path const& folder) {
    // Holds the target first and then each missing ancestor, deepest first.
    std::vector<std::filesystem::path> missing{folder};
    // Stops at the first ancestor that exists, or at a root whose parent_path is itself. For
    // example, for C:\a\b\c where only C:\a exists, missing ends as C:\a\b\c and C:\a\b.
    for (auto parent = folder.parent_path();
         parent != missing.back() && GetFileAttributesW(parent.c_str()) == INVALID_FILE_ATTRIBUTES;
         parent = parent.parent_path()) {
        missing.push_back(parent);
    }
    // Walking in reverse creates each outer folder before the inner ones.
    for (auto step = missing.rbegin(); step != missing.rend(); ++step) {
        if (CreateDirectoryW(step->c_str(), nullptr)) {
            continue;
        }
        DWORD const code = GetLastError();
        DWORD const attributes = GetFileAttributesW(step->c_str());
        // ERROR_ALREADY_EXISTS passes only when the path is now a directory. A file at that path
        // fails with the code.
        if (code != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES ||
            !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return std::unexpected(win32::error_from_code(code));
        }
    }
    return {};
}

std::string_view os_name() {
    return "windows";
}

// WebView2 serves custom protocols only under http(s) host names.
std::string_view local_origin() {
    return "http://velmora.localhost";
}

std::string os_error_text(int code) {
    // Casting back to DWORD maps a negative int to the same bits it came from.
    return win32::error_from_code(static_cast<DWORD>(code)).message;
}

std::string os_error_debug_text(int code) {
    DWORD const system_code = static_cast<DWORD>(code);
    // For example, code 2 gives Os { code: 2, kind: NotFound, message: "<system text>" }.
    return "Os { code: " + std::to_string(code) + ", kind: " + kind_name(system_code) +
           ", message: \"" + win32::system_message(system_code) + "\" }";
}

} // namespace velmora::platform

/*
 * Linux versions of system services: random bytes from getrandom, the user's local data folder,
 * folder creation, fixed platform names, and texts for errno codes. Both error texts build on
 * message_of; os_error_text appends the code, and os_error_debug_text adds a kind name from
 * ERROR_KINDS, giving for code 2 the form Os { code: 2, kind: NotFound, message: "..." }.
 */
#include "platform/system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

// Pairs an errno value with the kind name shown in debug texts.
struct ErrorKind {
    int code;
    char const* name;
};

// The kinds an operating-system error is sorted into in reports.
constexpr ErrorKind ERROR_KINDS[] = {
    {EPERM, "PermissionDenied"},       {EACCES, "PermissionDenied"},  {ENOENT, "NotFound"},
    {EEXIST, "AlreadyExists"},         {EINTR, "Interrupted"},        {EAGAIN, "WouldBlock"},
    {ENOMEM, "OutOfMemory"},           {EINVAL, "InvalidInput"},      {ENOTDIR, "NotADirectory"},
    {EISDIR, "IsADirectory"},          {EROFS, "ReadOnlyFilesystem"}, {ENOSPC, "StorageFull"},
    {ENAMETOOLONG, "InvalidFilename"}, {ELOOP, "FilesystemLoop"},     {ENOSYS, "Unsupported"},
    {ETIMEDOUT, "TimedOut"},
};

// Linear scan where the first match wins; EPERM and EACCES both give PermissionDenied, and any
// code not in the table gives Uncategorized.
char const* kind_name(int code) {
    for (auto const& kind : ERROR_KINDS) {
        if (kind.code == code) {
            return kind.name;
        }
    }
    return "Uncategorized";
}

std::string message_of(int code) {
    char buffer[256];
    // GNU strerror_r may return a static text instead of filling the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

} // namespace

// getrandom may fill only part of the request, so the loop advances past what it got: asking for
// 64 and getting 32 leaves 32 for the next call. An interrupted call is retried, any other failure
// ends with the errno text, and an empty buffer succeeds without a call.
Result<void> random_bytes(std::span<std::byte> buffer) {
    while (!buffer.empty()) {
        ssize_t const got = getrandom(buffer.data(), buffer.size(), 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return make_error(os_error_text(errno));
        }
        buffer = buffer.subspan(static_cast<std::size_t>(got));
    }
    return {};
}

Result<std::filesystem::path> local_data_folder() {
    // XDG_DATA_HOME counts only when its value is an absolute path; otherwise HOME is tried next.
    if (char const* data_home = std::getenv("XDG_DATA_HOME");
        data_home && std::filesystem::path(data_home).is_absolute()) {
        return std::filesystem::path(data_home);
    }
    // HOME must be set and non-empty; otherwise the password database entry for the current user
    // is tried.
    if (char const* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share";
    }
    if (passwd const* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return std::filesystem::path(entry->pw_dir) / ".local" / "share";
    }
    return make_error("the user's data folder is unknown: neither XDG_DATA_HOME nor HOME is set");
}

Result<void> create_folder(std::filesystem::path const& folder) {
    std::error_code error;
    // Missing parent folders are created as well, and a folder that already exists is not an
    // error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        return make_error(os_error_text(error.value()));
    }
    return {};
}

std::string_view os_name() {
    return "linux";
}

// WebKitGTK serves custom schemes directly, so the local pages live on their own scheme.
std::string_view local_origin() {
    return "velmora://localhost";
}

// The message text followed by the numeric code, for user-facing reports.
std::string os_error_text(int code) {
    return message_of(code) + " (os error " + std::to_string(code) + ")";
}

std::string os_error_debug_text(int code) {
    return "Os { code: " + std::to_string(code) + ", kind: " + kind_name(code) + ", message: \"" +
           message_of(code) + "\" }";
}

} // namespace velmora::platform

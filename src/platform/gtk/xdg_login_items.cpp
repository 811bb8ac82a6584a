/*
 * Manages one XDG autostart desktop file for a start-at-login entry. enable writes the file into
 * the first system autostart folder and falls back to the user's folder when the system folder
 * refuses. disable removes the file from every system folder that allows it, and from the user
 * folder unless the user's file is only a switch-off. is_enabled reads the user folder first and
 * then each system folder, and the first file found decides. Folders are resolved afresh on each
 * call through a FolderSource, and each errno is turned into an Error with its system message.
 */
#include "platform/gtk/xdg_login_items.h"

#include "platform/gtk/desktop_entry.h"

#include <cerrno>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

namespace fs = std::filesystem;

// An errno value; 0 is success.
using OsStatus = int;
// The error side carries a raw errno value, which is converted to an Error only at the public
// methods.
template <typename T> using OsResult = std::expected<T, OsStatus>;

Error os_error(OsStatus status) {
    // Produces text such as "Permission denied (os error 13)", using the system category's message
    // for the errno.
    return Error{std::system_category().message(status) + " (os error " + std::to_string(status) +
                 ")"};
}

// The answers by which a folder says that this process may not write there.
bool is_refusal(OsStatus status) {
    // A refusal makes enable fall back to the user folder and makes disable skip that system
    // folder without failing.
    return status == EACCES || status == EPERM || status == EROFS;
}

bool is_missing(OsStatus status) {
    // ENOTDIR covers a path in which some component is a file rather than a folder.
    return status == ENOENT || status == ENOTDIR;
}

std::optional<fs::path> absolute_from_environment(char const* name) {
    char const* value = std::getenv(name);
    // Unset, empty and relative values are all rejected, so HOME="home/me" counts as not set.
    if (value == nullptr || *value == '\0' || *value != '/') {
        return std::nullopt;
    }
    return fs::path(value);
}

std::vector<fs::path> system_config_folders() {
    char const* value = std::getenv("XDG_CONFIG_DIRS");
    std::string_view folders = value == nullptr ? "" : value;
    std::vector<fs::path> absolute;
    while (!folders.empty()) {
        auto const end = folders.find(':');
        auto const folder = folders.substr(0, end);
        // Relative entries are not valid and are passed over.
        if (folder.starts_with('/')) {
            absolute.emplace_back(folder);
        }
        // Empty and relative entries are skipped, so "/a::rel:/c" gives /a and /c; an unset
        // variable or one with no absolute entry gives /etc/xdg.
        folders = end == std::string_view::npos ? "" : folders.substr(end + 1);
    }
    if (absolute.empty()) {
        absolute.emplace_back("/etc/xdg");
    }
    return absolute;
}

Result<fs::path> home_folder() {
    if (auto home = absolute_from_environment("HOME")) {
        return *home;
    }
    long const size_hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // Uses the system's buffer-size hint, or 16384 bytes when sysconf gives none.
    std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
    passwd record{};
    passwd* found = nullptr;
    int const status = getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found);
    if (found == nullptr || found->pw_dir == nullptr || *found->pw_dir != '/') {
        // A record that is missing or has a relative home folder fails with getpwuid_r's status,
        // or with ENOENT when that status is 0.
        return std::unexpected(os_error(status != 0 ? status : ENOENT));
    }
    return fs::path(found->pw_dir);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const { return m_fd; }
    // Closes now, so that a failing close is seen.
    OsStatus close() {
        // The descriptor is set to -1 first, so the destructor does not close it again.
        int const fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// The file's bytes, nothing when it (or its folder) does not exist.
OsResult<std::optional<std::string>> read_file(fs::path const& path) {
    // A missing file or folder gives an empty optional rather than an error; any other open
    // failure passes errno through.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (is_missing(errno)) {
            return std::nullopt;
        }
        return std::unexpected(errno);
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t const count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0) {
            return text;
        }
        if (count < 0) {
            // An interrupted read is retried, and the loop reads in 4096-byte chunks until end of
            // file.
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(errno);
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

OsStatus write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        // write may accept fewer bytes than asked, so the loop continues with the remainder until
        // everything is written.
        ssize_t const count = ::write(fd, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return 0;
}

OsStatus write_temporary(FileDescriptor& file, std::string_view text) {
    if (auto const status = write_all(file.get(), text); status != 0) {
        return status;
    }
    // Readable by every user, as the desktop starts system entries for each of them.
    if (::fchmod(file.get(), 0644) != 0 || ::fsync(file.get()) != 0) {
        return errno;
    }
    return file.close();
}

// Writes the file next to its place and renames it there, so a reader sees the old file or the
// whole new one.
OsStatus replace_file(fs::path const& folder, fs::path const& name, std::string_view text) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return error.value();
    }
    // The temporary file is a hidden file in the target folder, for example ".x.desktop.XXXXXX",
    // so the rename stays within one filesystem and is atomic.
    std::string temporary = (folder / ("." + name.string() + ".XXXXXX")).string();
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        return errno;
    }
    OsStatus status = write_temporary(file, text);
    if (status == 0 && ::rename(temporary.c_str(), (folder / name).c_str()) != 0) {
        status = errno;
    }
    if (status != 0) {
        ::unlink(temporary.c_str());
    }
    return status;
}

OsStatus remove_file(fs::path const& path) {
    // A file that is already missing counts as removed, so removing twice succeeds.
    if (::unlink(path.c_str()) != 0 && !is_missing(errno)) {
        return errno;
    }
    return 0;
}

std::string_view trim(std::string_view text) {
    auto const first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    auto const last = text.find_last_not_of(" \t\r");
    // Trailing carriage returns are also dropped so that CRLF files compare the same; a blank line
    // trims to empty.
    return text.substr(first, last - first + 1);
}

bool is_switch_off(std::string_view key, std::string_view value) {
    // "Hidden" means the file counts as deleted; GNOME's own switch leaves the file in place.
    return (key == "Hidden" && value == "true") ||
           (key == "X-GNOME-Autostart-enabled" && value == "false");
}

// Whether the "Desktop Entry" group holds a key that keeps the desktop from starting the file.
bool is_switched_off(std::string_view text) {
    bool in_entry_group = false;
    while (!text.empty()) {
        auto const end = text.find('\n');
        auto const line = trim(text.substr(0, end));
        text = end == std::string_view::npos ? "" : text.substr(end + 1);
        if (line.starts_with('[')) {
            // Each group header resets the flag, so "Hidden=true" under "[Desktop Action x]" is
            // ignored while "Hidden = true" under "[Desktop Entry]" counts.
            in_entry_group = line == "[Desktop Entry]";
            continue;
        }
        auto const equals = line.find('=');
        if (in_entry_group && equals != std::string_view::npos &&
            is_switch_off(trim(line.substr(0, equals)), trim(line.substr(equals + 1)))) {
            return true;
        }
    }
    return false;
}

} // namespace

Result<AutostartFolders> autostart_folders_from_environment() {
    fs::path user;
    if (auto config_home = absolute_from_environment("XDG_CONFIG_HOME")) {
        user = *config_home;
    } else {
        auto home = home_folder();
        if (!home) {
            return std::unexpected(home.error());
        }
        user = *home / ".config";
    }
    // The system list is never empty, because system_config_folders falls back to /etc/xdg.
    AutostartFolders folders{{}, user / "autostart"};
    for (auto const& folder : system_config_folders()) {
        folders.system.push_back(folder / "autostart");
    }
    return folders;
}

XdgLoginItems::XdgLoginItems(StartAtLoginEntry entry, FolderSource folders)
    : m_entry(std::move(entry)), m_folders(std::move(folders)) {
}

Result<void> XdgLoginItems::enable() {
    // Folders are resolved on every call, so a change to the environment takes effect at the next
    // operation.
    auto const folders = m_folders();
    if (!folders) {
        return std::unexpected(folders.error());
    }
    auto const text = desktop_entry_text(m_entry);
    auto status = replace_file(folders->system.front(), file_name(), text);
    // Only a refusal leads to the user folder; any other error, such as a full disk, is reported
    // as it is.
    if (is_refusal(status)) {
        status = replace_file(folders->user, file_name(), text);
    }
    if (status != 0) {
        return std::unexpected(os_error(status));
    }
    return {};
}

Result<void> XdgLoginItems::disable() {
    auto const folders = m_folders();
    if (!folders) {
        return std::unexpected(folders.error());
    }
    for (auto const& folder : folders->system) {
        auto const system = remove_file(folder / file_name());
        // A system folder that refuses removal is passed over, and any other error stops before
        // the user file is checked.
        if (system != 0 && !is_refusal(system)) {
            return std::unexpected(os_error(system));
        }
    }
    auto const user_path = folders->user / file_name();
    auto const user = read_file(user_path);
    if (!user) {
        return std::unexpected(os_error(user.error()));
    }
    // A switched-off user file is the user's switch for a system file, not an entry of ours;
    // removing it would switch on a system file that this process may not remove.
    if (!*user || is_switched_off(**user)) {
        return {};
    }
    if (auto const status = remove_file(user_path); status != 0) {
        return std::unexpected(os_error(status));
    }
    return {};
}

Result<bool> XdgLoginItems::is_enabled() {
    auto const folders = m_folders();
    if (!folders) {
        return std::unexpected(folders.error());
    }
    // The most important file, when there is one, stands in for every other.
    std::vector<fs::path const*> order{&folders->user};
    // The order gives user first, then the system folders as listed, which matches the precedence
    // in AutostartFolders.
    for (auto const& folder : folders->system) {
        order.push_back(&folder);
    }
    for (auto const* folder : order) {
        auto const text = read_file(*folder / file_name());
        if (!text) {
            // A read error other than a missing file ends the search with that error rather than
            // consulting lower folders.
            return std::unexpected(os_error(text.error()));
        }
        if (*text) {
            // For example, with no user file and Hidden=true in the first system folder that has
            // one, the result is false.
            return !is_switched_off(**text);
        }
    }
    // When no folder holds the file, the entry is not enabled.
    return false;
}

fs::path XdgLoginItems::file_name() const {
    return m_entry.value_name + ".desktop";
}

std::unique_ptr<LoginItems> create_login_items(StartAtLoginEntry entry) {
    // The real environment lookup is bound here as the FolderSource.
    return std::make_unique<XdgLoginItems>(std::move(entry), autostart_folders_from_environment);
}

} // namespace velmora::platform

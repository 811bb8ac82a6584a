/*
 * Locates user folders the XDG way on Linux. find maps each UserFolder to one of three sources: a
 * base directory taken from an absolute environment variable or a default under the home folder;
 * an entry in user-dirs.dirs under the config folder; or the home, runtime or temporary folder
 * directly. user_folder turns an absent answer into an error. The home folder comes from a
 * non-empty HOME, else from the password database entry for the current user.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace velmora::platform {
namespace {

using std::filesystem::path;

// An environment variable naming a folder; relative values are ignored, as XDG asks.
std::optional<path> absolute_from_environment(char const* name) {
    char const* value = std::getenv(name);
    // A relative value counts as unset, so the caller falls back to its default.
    if (value && path(value).is_absolute()) {
        return path(value);
    }
    return std::nullopt;
}

std::optional<path> home_folder() {
    // An empty HOME is passed over in favour of the password database.
    if (char const* home = std::getenv("HOME"); home && *home) {
        return path(home);
    }
    if (passwd const* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return path(entry->pw_dir);
    }
    return std::nullopt;
}

// An XDG base directory: the variable, else the default under the home folder.
std::optional<path> base_folder(char const* variable, path const& under_home) {
    // For example, with XDG_CACHE_HOME unset and HOME=/home/u, the cache folder is /home/u/.cache.
    if (auto folder = absolute_from_environment(variable)) {
        return folder;
    }
    if (auto home = home_folder()) {
        return *home / under_home;
    }
    return std::nullopt;
}

// One line of user-dirs.dirs: NAME="$HOME/Folder" or NAME="/absolute/folder".
std::optional<path> user_dir_value(std::string_view line, std::string_view name, path const& home) {
    // For XDG_MUSIC_DIR the prefix is XDG_MUSIC_DIR=". Comment lines, other names and lines with
    // surrounding spaces do not match. The length check rejects a bare XDG_MUSIC_DIR=", whose
    // opening quote would also pass as the closing one.
    std::string const prefix = std::string(name) + "=\"";
    if (!line.starts_with(prefix) || !line.ends_with('"') || line.size() < prefix.size() + 1) {
        return std::nullopt;
    }
    // Takes the text between the quotes: XDG_MUSIC_DIR="$HOME/Music" gives $HOME/Music.
    std::string_view value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value.starts_with("$HOME")) {
        // Drops the five characters of $HOME; $HOMEX is then rejected because the next character
        // is not a slash.
        value.remove_prefix(5);
        if (!value.empty() && value.front() != '/') {
            return std::nullopt;
        }
        // relative_path drops the leading slash, so the value is appended under home rather than
        // replacing it: /Music becomes /home/u/Music, and a bare $HOME gives the home folder
        // itself.
        return value.empty() ? home : home / path(value).relative_path();
    }
    // Any other value counts only when it is an absolute path; relative paths and other variables
    // are rejected.
    return value.starts_with('/') ? std::optional<path>(path(value)) : std::nullopt;
}

// The user directory named in the user's user-dirs.dirs; its last entry counts.
std::optional<path> user_dir(std::string_view name) {
    auto const home = home_folder();
    auto const config = base_folder("XDG_CONFIG_HOME", ".config");
    // Without a home folder there is nothing to expand $HOME against, and the config folder cannot
    // be located either.
    if (!home || !config) {
        return std::nullopt;
    }
    // A missing or unreadable file makes the first getline fail, so found stays empty.
    std::ifstream file(*config / "user-dirs.dirs");
    std::optional<path> found;
    for (std::string line; std::getline(file, line);) {
        if (auto value = user_dir_value(line, name, *home)) {
            found = std::move(value);
        }
    }
    if (!found && name == "XDG_DESKTOP_DIR") {
        // The desktop folder is the one user directory with a default of its own.
        return *home / "Desktop";
    }
    return found;
}

std::optional<path> temporary_folder() {
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing.
    auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::nullopt : std::optional<path>(std::move(folder));
}

std::optional<path> find(UserFolder folder) {
    switch (folder) {
    case UserFolder::Audio:
        return user_dir("XDG_MUSIC_DIR");
    case UserFolder::Cache:
        return base_folder("XDG_CACHE_HOME", ".cache");
    case UserFolder::Config:
        return base_folder("XDG_CONFIG_HOME", ".config");
    case UserFolder::Data:
    // Both kinds resolve to the same folder.
    case UserFolder::LocalData:
        return base_folder("XDG_DATA_HOME", ".local/share");
    case UserFolder::Document:
        return user_dir("XDG_DOCUMENTS_DIR");
    case UserFolder::Download:
        return user_dir("XDG_DOWNLOAD_DIR");
    case UserFolder::Picture:
        return user_dir("XDG_PICTURES_DIR");
    case UserFolder::Public:
        return user_dir("XDG_PUBLICSHARE_DIR");
    case UserFolder::Video:
        return user_dir("XDG_VIDEOS_DIR");
    case UserFolder::Desktop:
        return user_dir("XDG_DESKTOP_DIR");
    case UserFolder::Executable:
        // For example, /home/u/.local/bin when XDG_BIN_HOME is unset.
        return base_folder("XDG_BIN_HOME", ".local/bin");
    case UserFolder::Font: {
        auto data = base_folder("XDG_DATA_HOME", ".local/share");
        // Fonts live under the data folder, as in /home/u/.local/share/fonts.
        return data ? std::optional<path>(*data / "fonts") : std::nullopt;
    }
    case UserFolder::Home:
        return home_folder();
    case UserFolder::Runtime:
        // The runtime folder has no default: when it is unset or relative, nothing is found.
        return absolute_from_environment("XDG_RUNTIME_DIR");
    case UserFolder::Template:
        return user_dir("XDG_TEMPLATES_DIR");
    case UserFolder::Temp:
        return temporary_folder();
    }
    // Reached only for a value outside the enumerators listed above.
    return std::nullopt;
}

} // namespace

// Every absent answer becomes the same error, whichever folder was asked for.
Result<path> user_folder(UserFolder folder) {
    if (auto found = find(folder)) {
        return std::move(*found);
    }
    return make_error("unknown path: the desktop names no such folder");
}

} // namespace velmora::platform

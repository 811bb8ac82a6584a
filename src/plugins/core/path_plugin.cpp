/*
 * Answers the "path" plugin's commands for a page. handle claims only the eight listed names, and
 * run dispatches each one: most read a "path" or "paths" argument and pass it to the text helpers.
 * resolve_directory instead maps a page's base-directory number to a folder, either straight from
 * the desktop through DESKTOP_FOLDERS or by adding the application's identifier, or "logs", to one
 * of the desktop's folders. The context is kept by initialize and read only by resolve_directory,
 * so initialize must run first.
 */
#include "plugins/core/path_plugin.h"

#include "bridge/startup_scripts.h"
#include "platform/process.h"
#include "plugins/core/command_answer.h"
#include "plugins/core/path_text.h"
#include "runtime/command_args.h"
#include "runtime/json_reader.h"

#include <array>
#include <string>

namespace velmora::plugins {
namespace {

using nlohmann::json;
using platform::UserFolder;
using std::filesystem::path;

// A page names base directories by these numbers, 1 to 23.
enum class BaseDirectory {
    // Numbering starts at 1 and each later name takes the next number, so Template is 23.
    // DESKTOP_FOLDERS is indexed by these numbers, and its slot 0 is never read.
    Audio = 1,
    Cache,
    Config,
    Data,
    LocalData,
    Document,
    Download,
    Picture,
    Public,
    Video,
    Resource,
    Temp,
    AppConfig,
    AppData,
    AppLocalData,
    AppCache,
    AppLog,
    Desktop,
    Executable,
    Font,
    Home,
    Runtime,
    Template,
};
// This must equal Template's number, since both the range check in read_base_directory and the
// size of DESKTOP_FOLDERS depend on it.
constexpr std::uint32_t LAST_BASE_DIRECTORY = 23;

// The desktop's own folder for each number; the application's folders and the resource folder
// are made from others.
constexpr std::array<std::optional<UserFolder>, LAST_BASE_DIRECTORY + 1> DESKTOP_FOLDERS = {
    std::nullopt,        UserFolder::Audio,     UserFolder::Cache,    UserFolder::Config,
    UserFolder::Data,    UserFolder::LocalData, UserFolder::Document, UserFolder::Download,
    UserFolder::Picture, UserFolder::Public,    UserFolder::Video,    std::nullopt,
    UserFolder::Temp,    std::nullopt,          std::nullopt,         std::nullopt,
    std::nullopt,        std::nullopt,          UserFolder::Desktop,  UserFolder::Executable,
    UserFolder::Font,    UserFolder::Home,      UserFolder::Runtime,  UserFolder::Template,
};

// Rejects 0 and anything above 23. An integer out of range, such as 24 or -1, gets an
// invalid-value message, and a value that is not an integer at all gets an invalid-type message.
Result<BaseDirectory> read_base_directory(json const& value) {
    auto const number = runtime::read_u32(value);
    if (!number || *number == 0 || *number > LAST_BASE_DIRECTORY) {
        return make_error(value.is_number_integer()
                              ? runtime::invalid_value_message(value, "a base directory")
                              : runtime::invalid_type_message(value, "a base directory"));
    }
    return static_cast<BaseDirectory>(*number);
}

// The resource folder is the folder holding the running executable. A failure to learn the
// executable's path is passed on unchanged.
Result<path> resource_folder() {
    auto executable = platform::current_executable_path();
    if (!executable) {
        return std::unexpected(executable.error());
    }
    return path(*executable).parent_path();
}

// The application's folder inside one of the desktop's, named by its identifier.
Result<path> application_folder(runtime::AppContext const& context, UserFolder base) {
    auto folder = context.backend().user_folder(base);
    // A failed lookup is returned as it is, without the identifier appended.
    if (!folder) {
        return folder;
    }
    return *folder / context.description().identifier;
}

Result<path> base_directory(runtime::AppContext const& context, BaseDirectory directory) {
    // Numbers with a desktop folder in the table are answered directly. Only Resource and the six
    // App numbers, whose slots hold nullopt, reach the switch below.
    if (auto desktop = DESKTOP_FOLDERS[static_cast<std::size_t>(directory)]) {
        return context.backend().user_folder(*desktop);
    }
    switch (directory) {
    case BaseDirectory::Resource:
        return resource_folder();
    case BaseDirectory::AppConfig:
        return application_folder(context, UserFolder::Config);
    case BaseDirectory::AppData:
        return application_folder(context, UserFolder::Data);
    case BaseDirectory::AppLocalData:
        return application_folder(context, UserFolder::LocalData);
    case BaseDirectory::AppCache:
        return application_folder(context, UserFolder::Cache);
    // Only AppLog reaches here. Its folder is "logs" inside the application's local data folder,
    // so it reads as local data, then the identifier, then logs.
    default: {
        auto folder = application_folder(context, UserFolder::LocalData);
        return folder ? Result<path>(*folder / "logs") : folder;
    }
    }
}

// Reads the required string argument "path" and hands it to the operation. A missing or non-string
// argument is answered with the reader's error, and the operation never runs.
Result<json> read_path_then(runtime::Invocation const& call, auto operation) {
    auto const text = runtime::read_argument(call, "path", runtime::read_string);
    if (!text) {
        return std::unexpected(text.error());
    }
    return operation(*text);
}

// Same as read_path_then, for a required "paths" argument that must be a list of strings.
Result<json> read_paths_then(runtime::Invocation const& call, auto operation) {
    auto const parts =
        runtime::read_argument(call, "paths", runtime::list_reader(runtime::read_string));
    if (!parts) {
        return std::unexpected(parts.error());
    }
    return operation(*parts);
}

Result<json> as_json(Result<std::string> text) {
    return text ? Result<json>(json(*text)) : std::unexpected(text.error());
}

// The optional "ext" is read before the path, so a bad ext is reported first. An absent ext
// becomes empty, which path_basename treats as no suffix to strip.
Result<json> basename(runtime::Invocation const& call) {
    auto const ext = runtime::read_optional_argument(call, "ext", runtime::read_string);
    if (!ext) {
        return std::unexpected(ext.error());
    }
    return read_path_then(call, [&](std::string const& text) {
        return as_json(path_basename(text, ext->value_or("")));
    });
}

// Relative parts resolve against the process's current folder as it is at the time of the call.
// Failing to read that folder is an error rather than a fallback.
Result<json> resolve(std::vector<std::string> const& parts) {
    std::error_code error;
    auto const start = std::filesystem::current_path(error);
    if (error) {
        return make_error("the current folder is unknown: " + error.message());
    }
    return json(resolve_paths(start, parts));
}

} // namespace

// Kept for resolve_directory, which dereferences it.
Result<void> PathPlugin::initialize(runtime::AppContext& context) {
    m_context = &context;
    return {};
}

// The page's script receives the platform's path separator and path-list delimiter as
// one-character strings.
std::optional<runtime::PageScript> PathPlugin::page_script() const {
    return bridge::path_plugin_script(std::string(1, platform::path_separator()),
                                      std::string(1, platform::path_list_delimiter()));
}

bool PathPlugin::handle(runtime::Invocation& call) {
    static constexpr std::string_view COMMANDS[] = {
        "basename", "dirname",   "extname", "is_absolute",
        "join",     "normalize", "resolve", "resolve_directory",
    };
    // Commands outside this list are left to other plugins by returning false. A listed command is
    // always answered, with an error answer when run fails.
    if (std::ranges::find(COMMANDS, call.command) == std::end(COMMANDS)) {
        return false;
    }
    call.responder->respond(answer_of(run(call)));
    return true;
}

// Commands with other arguments are picked out first, and each remaining one reads a single
// "path". Because handle lets only the eight names through, normalize is the fall-through case.
Result<json> PathPlugin::run(runtime::Invocation const& call) const {
    auto const& command = call.command;
    if (command == "resolve_directory") {
        return resolve_directory(call);
    }
    if (command == "basename") {
        return basename(call);
    }
    if (command == "join") {
        return read_paths_then(call, [](auto const& parts) { return json(join_paths(parts)); });
    }
    if (command == "resolve") {
        return read_paths_then(call, resolve);
    }
    return read_path_then(call, [&](std::string const& text) -> Result<json> {
        if (command == "dirname") {
            return as_json(path_dirname(text));
        }
        if (command == "extname") {
            return as_json(path_extname(text));
        }
        if (command == "is_absolute") {
            return json(path_is_absolute(text));
        }
        return json(normalize_path(text));
    });
}

// The directory number is validated before the optional "path" is read, and both are read before
// any folder lookup. An absent or empty path returns the base folder itself. Any other path is
// appended with /=, so an absolute path replaces the base entirely.
Result<json> PathPlugin::resolve_directory(runtime::Invocation const& call) const {
    auto const directory = runtime::read_argument(call, "directory", read_base_directory);
    if (!directory) {
        return std::unexpected(directory.error());
    }
    auto const inner = runtime::read_optional_argument(call, "path", runtime::read_string);
    if (!inner) {
        return std::unexpected(inner.error());
    }
    auto folder = base_directory(*m_context, *directory);
    if (!folder) {
        return std::unexpected(folder.error());
    }
    if (inner->has_value() && !(*inner)->empty()) {
        *folder /= **inner;
    }
    return json(folder->string());
}

} // namespace velmora::plugins

/*
 * Builds the permission table that lets the window labelled "main", loaded from the local origin,
 * call a fixed list of plugin commands. Commands are grouped by plugin in ALLOWED_COMMANDS;
 * build_allowed_table walks the 11 groups in order, forms each full command name with command_name
 * and stores one fresh main-window grant under it. A label pattern that fails to compile stops the
 * build and returns the error.
 */
#include "config/permission/allowed_table.h"

#include "config/names.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace velmora::config {

namespace {

using Names = std::string_view const[];

// The only window label that the grants below admit.
constexpr std::string_view MAIN_WINDOW_LABEL = "main";

// One plugin's commands, which become full names only through command_name.
struct PluginCommands {
    std::string_view plugin;
    std::span<std::string_view const> commands;
};

// Holds TOOLKIT_VERSION_COMMAND so this list and the shared name cannot drift apart.
constexpr Names APP = {
    "bundle_type",
    "identifier",
    "name",
    "register_listener",
    "remove_listener",
    "supports_multiple_windows",
    names::TOOLKIT_VERSION_COMMAND,
    "version",
};
constexpr Names AUTOSTART = {"disable", "enable", "is_enabled"};
constexpr Names EVENT = {"emit", "emit_to", "listen", "unlisten"};
constexpr Names IMAGE = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr Names MENU = {
    "append",
    "create_default",
    "get",
    "insert",
    "is_checked",
    "is_enabled",
    "items",
    "new",
    "popup",
    "prepend",
    "remove",
    "remove_at",
    "set_accelerator",
    "set_as_app_menu",
    "set_as_help_menu_for_nsapp",
    "set_as_window_menu",
    "set_as_windows_menu_for_nsapp",
    "set_checked",
    "set_enabled",
    "set_icon",
    "set_text",
    "text",
};
constexpr Names NOTIFICATION = {
    "batch",
    "cancel",
    "check_permissions",
    "create_channel",
    "delete_channel",
    "get_active",
    "get_pending",
    "is_permission_granted",
    "list_channels",
    "notify",
    "permission_state",
    "register_action_types",
    "register_listener",
    "remove_active",
    "remove_listener",
    "request_permission",
    "show",
};
constexpr Names PATH = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory",
};
constexpr Names RESOURCES = {"close"};
constexpr Names TRAY = {
    "get_by_id",
    "new",
    "remove_by_id",
    "set_icon",
    "set_icon_as_template",
    "set_icon_with_as_template",
    "set_menu",
    "set_show_menu_on_left_click",
    "set_temp_dir_path",
    "set_title",
    "set_tooltip",
    "set_visible",
};
constexpr Names WEBVIEW = {
    "get_all_webviews",
    "internal_toggle_devtools",
    "webview_position",
    "webview_size",
};
constexpr Names WINDOW = {
    "activity_name",
    "available_monitors",
    "current_monitor",
    "cursor_position",
    "get_all_windows",
    "hide",
    "inner_position",
    "inner_size",
    "internal_toggle_maximize",
    "is_always_on_top",
    "is_closable",
    "is_decorated",
    "is_enabled",
    "is_focused",
    "is_fullscreen",
    "is_maximizable",
    "is_maximized",
    "is_minimizable",
    "is_minimized",
    "is_resizable",
    "is_visible",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "scale_factor",
    "scene_identifier",
    "set_focus",
    "show",
    "theme",
    "title",
};

// In the table's order: by plugin, then by command.
constexpr std::array ALLOWED_COMMANDS = {
    PluginCommands{"app", APP},       PluginCommands{"autostart", AUTOSTART},
    PluginCommands{"event", EVENT},   PluginCommands{"image", IMAGE},
    PluginCommands{"menu", MENU},     PluginCommands{"notification", NOTIFICATION},
    PluginCommands{"path", PATH},     PluginCommands{"resources", RESOURCES},
    PluginCommands{"tray", TRAY},     PluginCommands{"webview", WEBVIEW},
    PluginCommands{"window", WINDOW},
};

// For example ("app", "name") gives "plugin:app|name".
std::string command_name(std::string_view plugin, std::string_view command) {
    std::string name = "plugin:";
    name.append(plugin).append("|").append(command);
    return name;
}

// Each call compiles the label pattern again, so a grant comes with its own pattern.
Result<PermissionGrant> main_window_grant() {
    auto pattern = main_window_pattern();
    if (!pattern) {
        return std::unexpected(std::move(pattern.error()));
    }
    // Admits the local origin only, with no webview labels and no scope.
    PermissionGrant grant{
        .origin = LocalOrigin{}, .window_labels = {}, .webview_labels = {}, .scope = std::nullopt};
    grant.window_labels.push_back(std::move(*pattern));
    return grant;
}

} // namespace

// Exposed so other code matches the main window with the same pattern the grants use.
Result<LabelPattern> main_window_pattern() {
    return LabelPattern::compile(MAIN_WINDOW_LABEL);
}

// Command names such as "new" recur across plugins, but the plugin prefix keeps every full name
// distinct, so no insert replaces an earlier one.
Result<PermissionTable> build_allowed_table() {
    PermissionTable table;
    for (auto const& group : ALLOWED_COMMANDS) {
        for (auto const command : group.commands) {
            auto grant = main_window_grant();
            // The first failure returns at once, and the partly filled table is discarded.
            if (!grant) {
                return std::unexpected(std::move(grant.error()));
            }
            std::vector<PermissionGrant> grants;
            grants.push_back(std::move(*grant));
            // Each command gets a list that holds exactly one grant.
            insert_or_replace(table, command_name(group.plugin, command), std::move(grants));
        }
    }
    return table;
}

} // namespace velmora::config

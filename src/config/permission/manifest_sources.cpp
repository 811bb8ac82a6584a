/*
 * Holds the command names and default sets of every manifest as constant arrays and hands them out
 * through manifest_sources. Each ManifestSource pairs a key with a COMMANDS array in byte order
 * and a DEFAULT array in the set's own order; the catalogue derives an allow- and a deny-
 * permission from each command. Only the "core" entry has no commands, and its default set names
 * other manifests' default sets instead of commands.
 */
#include "config/permission/manifest_sources.h"

#include "config/names.h"

#include <array>

namespace velmora::config {

namespace {

using Names = std::string_view const[];
using names::TOOLKIT_VERSION_COMMAND;

// Byte order like every COMMANDS array; "is_enabled" yields "allow-is-enabled" and
// "deny-is-enabled".
constexpr Names AUTOSTART_COMMANDS = {"disable", "enable", "is_enabled"};
// The same three names reordered; member order is kept as written, not sorted.
constexpr Names AUTOSTART_DEFAULT = {"enable", "disable", "is_enabled"};

// Members are manifest keys, not commands: with DefaultSetsOf each becomes "<key>:default", e.g.
// "core:window:default". Each key listed has its own entry in SOURCES; "autostart" and
// "notification" are not among them.
constexpr Names CORE_DEFAULT = {
    "core:path",  "core:event",     "core:window", "core:webview", "core:app",
    "core:image", "core:resources", "core:menu",   "core:tray",
};

// TOOLKIT_VERSION_COMMAND comes from config/names.h; the rest are literal command names.
constexpr Names APP_COMMANDS = {
    "app_hide",
    "app_show",
    "bundle_type",
    "default_window_icon",
    "exit",
    "fetch_data_store_identifiers",
    "identifier",
    "name",
    "register_listener",
    "remove_data_store",
    "remove_listener",
    "set_app_theme",
    "set_dock_visibility",
    "supports_multiple_windows",
    TOOLKIT_VERSION_COMMAND,
    "version",
};
// A subset of APP_COMMANDS: the hide, show, exit, theme, dock, window icon and data store commands
// stay out of the default set.
constexpr Names APP_DEFAULT = {
    "version",
    "name",
    TOOLKIT_VERSION_COMMAND,
    "identifier",
    "bundle_type",
    "register_listener",
    "remove_listener",
    "supports_multiple_windows",
};

// EVENT_DEFAULT below lists these same four names in another order.
constexpr Names EVENT_COMMANDS = {"emit", "emit_to", "listen", "unlisten"};
constexpr Names EVENT_DEFAULT = {"listen", "unlisten", "emit", "emit_to"};

// IMAGE_DEFAULT below holds all five of these names.
constexpr Names IMAGE_COMMANDS = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr Names IMAGE_DEFAULT = {"new", "from_bytes", "from_path", "rgba", "size"};

// MENU_DEFAULT below reorders exactly these names, so every menu command is in the default set.
constexpr Names MENU_COMMANDS = {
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
constexpr Names MENU_DEFAULT = {
    "new",
    "append",
    "prepend",
    "insert",
    "remove",
    "remove_at",
    "items",
    "get",
    "popup",
    "create_default",
    "set_as_app_menu",
    "set_as_window_menu",
    "text",
    "set_text",
    "is_enabled",
    "set_enabled",
    "set_accelerator",
    "set_as_windows_menu_for_nsapp",
    "set_as_help_menu_for_nsapp",
    "is_checked",
    "set_checked",
    "set_icon",
};

// PATH_DEFAULT below reorders exactly these eight names.
constexpr Names PATH_COMMANDS = {
    "basename", "dirname",   "extname", "is_absolute",
    "join",     "normalize", "resolve", "resolve_directory",
};
constexpr Names PATH_DEFAULT = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute",
};

// A single command, present in both lists.
constexpr Names RESOURCES_COMMANDS = {"close"};
constexpr Names RESOURCES_DEFAULT = {"close"};

// TRAY_DEFAULT below reorders exactly these names.
constexpr Names TRAY_COMMANDS = {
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
constexpr Names TRAY_DEFAULT = {
    "new",
    "get_by_id",
    "remove_by_id",
    "set_icon",
    "set_menu",
    "set_tooltip",
    "set_title",
    "set_visible",
    "set_temp_dir_path",
    "set_icon_as_template",
    "set_icon_with_as_template",
    "set_show_menu_on_left_click",
};

// Only four of these enter WEBVIEW_DEFAULT; creating, closing, showing, hiding, reparenting,
// printing, clearing data and every set_webview_* command stay out of it.
constexpr Names WEBVIEW_COMMANDS = {
    "clear_all_browsing_data",
    "create_webview",
    "create_webview_window",
    "get_all_webviews",
    "internal_toggle_devtools",
    "print",
    "reparent",
    "set_webview_auto_resize",
    "set_webview_background_color",
    "set_webview_focus",
    "set_webview_position",
    "set_webview_size",
    "set_webview_zoom",
    "webview_close",
    "webview_hide",
    "webview_position",
    "webview_show",
    "webview_size",
};
// Position and size queries, the webview list and internal_toggle_devtools.
constexpr Names WEBVIEW_DEFAULT = {
    "get_all_webviews",
    "webview_position",
    "webview_size",
    "internal_toggle_devtools",
};

// WINDOW_DEFAULT below keeps the queries (the is_* checks, sizes, positions, monitors, title,
// theme and the like) plus internal_toggle_maximize; no set_* command and none of center, close,
// create, destroy, hide, show, maximize or minimize is in it.
constexpr Names WINDOW_COMMANDS = {
    "activity_name",
    "available_monitors",
    "center",
    "close",
    "create",
    "current_monitor",
    "cursor_position",
    "destroy",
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
    "maximize",
    "minimize",
    "monitor_from_point",
    "outer_position",
    "outer_size",
    "primary_monitor",
    "request_user_attention",
    "scale_factor",
    "scene_identifier",
    "set_always_on_bottom",
    "set_always_on_top",
    "set_background_color",
    "set_badge_count",
    "set_badge_label",
    "set_closable",
    "set_content_protected",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_focusable",
    "set_fullscreen",
    "set_fullscreen_on_monitor",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximizable",
    "set_min_size",
    "set_minimizable",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_simple_fullscreen",
    "set_size",
    "set_size_constraints",
    "set_skip_taskbar",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_visible_on_all_workspaces",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "theme",
    "title",
    "toggle_maximize",
    "unmaximize",
    "unminimize",
};
constexpr Names WINDOW_DEFAULT = {
    "get_all_windows",    "scale_factor",
    "inner_position",     "outer_position",
    "inner_size",         "outer_size",
    "is_fullscreen",      "is_minimized",
    "is_maximized",       "is_focused",
    "is_decorated",       "is_resizable",
    "is_maximizable",     "is_minimizable",
    "is_closable",        "is_visible",
    "is_enabled",         "title",
    "current_monitor",    "primary_monitor",
    "monitor_from_point", "available_monitors",
    "cursor_position",    "theme",
    "is_always_on_top",   "activity_name",
    "scene_identifier",   "internal_toggle_maximize",
};

// NOTIFICATION_DEFAULT below reorders exactly these names, so every notification command is in the
// default set.
constexpr Names NOTIFICATION_COMMANDS = {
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
constexpr Names NOTIFICATION_DEFAULT = {
    "is_permission_granted",
    "request_permission",
    "notify",
    "register_action_types",
    "register_listener",
    "remove_listener",
    "cancel",
    "get_pending",
    "remove_active",
    "get_active",
    "check_permissions",
    "show",
    "batch",
    "list_channels",
    "delete_channel",
    "create_channel",
    "permission_state",
};

// The member kind of every entry except "core".
constexpr DefaultMembers ALLOWED = DefaultMembers::AllowedCommands;

// Entries in byte order of their keys, with "core" before "core:app" as its prefix. Each unbounded
// Names array converts to a span of its deduced length; "core" passes an empty commands span, so
// its manifest gets no permissions.
constexpr std::array SOURCES = {
    ManifestSource{"autostart", AUTOSTART_COMMANDS, ALLOWED, AUTOSTART_DEFAULT},
    ManifestSource{"core", {}, DefaultMembers::DefaultSetsOf, CORE_DEFAULT},
    ManifestSource{"core:app", APP_COMMANDS, ALLOWED, APP_DEFAULT},
    ManifestSource{"core:event", EVENT_COMMANDS, ALLOWED, EVENT_DEFAULT},
    ManifestSource{"core:image", IMAGE_COMMANDS, ALLOWED, IMAGE_DEFAULT},
    ManifestSource{"core:menu", MENU_COMMANDS, ALLOWED, MENU_DEFAULT},
    ManifestSource{"core:path", PATH_COMMANDS, ALLOWED, PATH_DEFAULT},
    ManifestSource{"core:resources", RESOURCES_COMMANDS, ALLOWED, RESOURCES_DEFAULT},
    ManifestSource{"core:tray", TRAY_COMMANDS, ALLOWED, TRAY_DEFAULT},
    ManifestSource{"core:webview", WEBVIEW_COMMANDS, ALLOWED, WEBVIEW_DEFAULT},
    ManifestSource{"core:window", WINDOW_COMMANDS, ALLOWED, WINDOW_DEFAULT},
    ManifestSource{"notification", NOTIFICATION_COMMANDS, ALLOWED, NOTIFICATION_DEFAULT},
};

} // namespace

// The array has static storage, so the returned span stays valid for the whole program.
std::span<ManifestSource const> manifest_sources() {
    return SOURCES;
}

} // namespace velmora::config

#pragma once

// Every name that pages see and that the shell chooses itself; nothing else spells them. It lives
// in config, the lowest layer that needs it, so every layer above may include it.

namespace velmora::names {

// Identifiers starting with a double underscore mark properties meant only for the shell's own
// scripts.
inline constexpr char BRIDGE_INTERNALS[] = "__VELMORA_BRIDGE__";
inline constexpr char SHELL_FLAG[] = "isVelmoraShell";
inline constexpr char GLOBAL_API[] = "velmora";
inline constexpr char PATTERN_PROPERTY[] = "__VELMORA_PATTERN__";
inline constexpr char SERIALIZATION_HOOK_KEY[] = "__VELMORA_TO_BRIDGE__";
inline constexpr char EVENT_INTERNALS[] = "__VELMORA_EVENTS__";
inline constexpr char DRAG_REGION_ATTRIBUTE[] = "data-velmora-drag-region";
inline constexpr char INVOKE_KEY_FIELD[] = "__VELMORA_INVOKE_KEY__";

// Request and response header names of the IPC exchange share the "Velmora-" prefix.
inline constexpr char INVOKE_KEY_HEADER[] = "Velmora-Invoke-Key";
inline constexpr char CALLBACK_HEADER[] = "Velmora-Callback";
inline constexpr char ERROR_HEADER[] = "Velmora-Error";
inline constexpr char RESPONSE_HEADER[] = "Velmora-Response";
inline constexpr char CHANNEL_ID_HEADER[] = "Velmora-Channel-Id";

inline constexpr char CHANNEL_PLUGIN[] = "__VELMORA_CHANNEL__";
// Spells CHANNEL_PLUGIN in the same "plugin:NAME|COMMAND" form that command_name builds in the
// allowed table, so the two must change together.
inline constexpr char FETCH_CHANNEL_DATA_COMMAND[] = "plugin:__VELMORA_CHANNEL__|fetch";
inline constexpr char CHANNEL_ARGUMENT_PREFIX[] = "__CHANNEL__:";
inline constexpr char LOCAL_ASSET_SCHEME[] = "velmora";
inline constexpr char IPC_SCHEME[] = "ipc";
// The allowed table lists this command under the app plugin.
inline constexpr char TOOLKIT_VERSION_COMMAND[] = "toolkit_version";

// Window life-cycle events, starting from creation.
inline constexpr char EVENT_CREATED[] = "velmora://created";
inline constexpr char EVENT_CLOSE_REQUESTED[] = "velmora://close-requested";
inline constexpr char EVENT_DESTROYED[] = "velmora://destroyed";
inline constexpr char EVENT_FOCUS[] = "velmora://focus";
inline constexpr char EVENT_BLUR[] = "velmora://blur";
inline constexpr char EVENT_MOVE[] = "velmora://move";
inline constexpr char EVENT_RESIZE[] = "velmora://resize";
inline constexpr char EVENT_SCALE_CHANGE[] = "velmora://scale-change";
inline constexpr char EVENT_THEME_CHANGED[] = "velmora://theme-changed";
// The four drag-and-drop events of a page.
inline constexpr char EVENT_DRAG_ENTER[] = "velmora://drag-enter";
inline constexpr char EVENT_DRAG_OVER[] = "velmora://drag-over";
inline constexpr char EVENT_DRAG_DROP[] = "velmora://drag-drop";
inline constexpr char EVENT_DRAG_LEAVE[] = "velmora://drag-leave";

} // namespace velmora::names

#pragma once

#include "platform/error.h"

#include <filesystem>

namespace velmora::platform {

// The user's folders that the desktop names (the XDG base and user directories on Linux, the known
// folders on Windows).
enum class UserFolder {
    Audio,
    Cache,
    Config,
    Data,
    LocalData,
    Document,
    Download,
    Picture,
    Public,
    Video,
    Desktop,
    Executable,
    Font,
    Home,
    Runtime,
    Template,
    Temp,
};

// The folder as the desktop names it now; an error when the desktop names none. Any thread.
[[nodiscard]] Result<std::filesystem::path> user_folder(UserFolder folder);

} // namespace velmora::platform

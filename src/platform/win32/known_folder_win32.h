#pragma once

#include "platform/error.h"

#include <filesystem>
#include <windows.h>

#include <shlobj.h>

namespace velmora::platform::win32 {

// A known folder's path as the shell reports it.
Result<std::filesystem::path> known_folder_path(KNOWNFOLDERID const& id);

} // namespace velmora::platform::win32

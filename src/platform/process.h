#pragma once

#include "platform/error.h"

#include <string>

namespace velmora::platform {

// Full path of the running executable as UTF-8 (unconvertible characters become U+FFFD).
// Any thread.
[[nodiscard]] Result<std::string> current_executable_path();

// The separator between the folders of the paths above ('/' or '\\'). Any thread.
char path_separator();

// What separates the entries of a path list such as PATH.
char path_list_delimiter();

} // namespace velmora::platform

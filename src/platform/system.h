#pragma once

#include "platform/error.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace velmora::platform {

// Fills the buffer from the system's random source. Any thread.
[[nodiscard]] Result<void> random_bytes(std::span<std::byte> buffer);

// The user's local application-data folder (on Linux the XDG data home). Any thread.
[[nodiscard]] Result<std::filesystem::path> local_data_folder();

// Creates the folder with every missing parent; a folder already there is success. The error is
// the system's message for the step that failed, with its "(os error N)". Any thread.
[[nodiscard]] Result<void> create_folder(std::filesystem::path const& folder);

// The operating system's name as pages see it: "linux" or "windows". Any thread.
std::string_view os_name();

// The origin under which the web view serves the application's local pages. Any thread.
std::string_view local_origin();

// An operating-system error code as text: "Permission denied (os error 13)".
std::string os_error_text(int code);
// The same with its kind: "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\"
// }".
std::string os_error_debug_text(int code);

} // namespace velmora::platform

#pragma once

#include "platform/login_items.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// A value of type string: backslash, line ends and tabs escaped, a leading blank as "\s".
std::string escape_desktop_string(std::string_view value);

// The Exec value: each word in double quotes with '"', '`', '$' and '\' escaped by a backslash,
// joined by blanks, '%' doubled so that no word reads as a field code; then escaped as a string.
std::string desktop_exec_value(std::string_view program, std::vector<std::string> const& arguments);

// The autostart desktop file that starts the entry's program with its arguments.
std::string desktop_entry_text(StartAtLoginEntry const& entry);

} // namespace velmora::platform

#pragma once

#include <string_view>

namespace velmora::runtime {

// The runtime's own version: it is released with the shell, under the project's version.
std::string_view toolkit_version();

} // namespace velmora::runtime

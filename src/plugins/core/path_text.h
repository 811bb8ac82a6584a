#pragma once

#include "platform/error.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::plugins {

// Path texts as a page's path helpers treat them, with the platform's own separators and roots.
// None of them touches the file system.

// Resolves "." and "..", folds repeated separators and keeps a trailing separator; "" is ".".
std::string normalize_path(std::string_view path);
// The non-empty parts joined by separators and normalized; no part at all gives ".".
std::string join_paths(std::vector<std::string> const& parts);
// The parts applied in turn to the start folder (an absolute part starts over), normalized,
// without a trailing separator.
std::string resolve_paths(std::filesystem::path const& start,
                          std::vector<std::string> const& parts);
// The path without its last component; "." for a lone relative component.
[[nodiscard]] Result<std::string> path_dirname(std::string_view path);
// The last component, without `ext` when it ends with it (and is longer).
[[nodiscard]] Result<std::string> path_basename(std::string_view path, std::string_view ext);
// The last component's extension without its dot.
[[nodiscard]] Result<std::string> path_extname(std::string_view path);
bool path_is_absolute(std::string_view path);

} // namespace velmora::plugins

#pragma once

#include "platform/error.h"

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::bridge {

// Bounds of the JSON a page may send. Copying, comparing and writing a JSON value recurse once
// per level of nesting, so a page-chosen depth could exhaust the stack of whichever thread
// touches the value; the size bounds the memory a single call may make the shell allocate.
inline constexpr std::size_t MAX_PAGE_JSON_DEPTH = 128;
inline constexpr std::size_t MAX_PAGE_JSON_BYTES = 16 * 1024 * 1024;

// Parses JSON text from a page; the error carries the JSON reader's own message, or says which
// bound the text exceeds.
[[nodiscard]] Result<nlohmann::json> parse_json(std::string_view text);

} // namespace velmora::bridge

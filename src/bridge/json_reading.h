#pragma once

#include "platform/error.h"

#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::bridge {

// Parses JSON text; the error carries the JSON reader's own message.
[[nodiscard]] Result<nlohmann::json> parse_json(std::string_view text);

} // namespace velmora::bridge

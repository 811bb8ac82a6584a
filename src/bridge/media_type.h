#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::bridge {

// "type/subtype" in lower case when the value is a valid media type (with optional parameters),
// or nothing.
std::optional<std::string> media_type_essence(std::string_view value);

} // namespace velmora::bridge

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::bridge {

// A JSON text written into a script as JSON.parse('...'): every backslash and single quote of the
// text gets a backslash in front, and the whole is single-quoted.
std::string script_value_of_json(std::string_view json_text);

// The same for a plain text, first written as a JSON string.
std::string script_value(std::string_view text);

// Length of the single-quoted literal that script_value_of_json would produce, without making it.
std::size_t escaped_literal_length(std::string_view json_text);

} // namespace velmora::bridge

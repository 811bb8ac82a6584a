/*
 * Writes JSON text into script source as a JSON.parse call over a single-quoted literal, escaping
 * the backslashes and single quotes that would end the literal early.
 */
#include "bridge/script_value.h"
#include "runtime/json_text.h"

#include <nlohmann/json.hpp>

namespace velmora::bridge {

std::size_t escaped_literal_length(std::string_view json_text) {
    // Two for the surrounding quotes plus one per escaped character: the JSON text "a'b" (5
    // characters) gives 5 + 2 + 1 = 8.
    std::size_t length = json_text.size() + 2;
    for (char c : json_text) {
        if (c == '\\' || c == '\'') {
            ++length;
        }
    }
    return length;
}

std::string script_value_of_json(std::string_view json_text) {
    std::string literal;
    // The extra 12 are "JSON.parse(" and the closing ")", so the reserve matches the final length
    // exactly.
    literal.reserve(escaped_literal_length(json_text) + 12);
    literal += "JSON.parse('";
    for (char c : json_text) {
        if (c == '\\' || c == '\'') {
            literal += '\\';
        }
        literal += c;
    }
    literal += "')";
    return literal;
}

std::string script_value(std::string_view text) {
    // The text becomes a quoted JSON string first, so its own quotes and control characters are
    // escaped before the literal escaping is applied.
    return script_value_of_json(runtime::to_json_text(nlohmann::json(std::string(text))));
}

} // namespace velmora::bridge

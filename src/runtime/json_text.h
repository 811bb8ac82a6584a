#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace velmora::runtime {

// Compact JSON text that never throws: a string holding bytes that are not UTF-8 (a plugin's
// error text naming a file, say) has them replaced by U+FFFD instead of ending the process.
inline std::string to_json_text(nlohmann::json const& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace velmora::runtime

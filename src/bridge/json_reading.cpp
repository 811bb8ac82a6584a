#include "bridge/json_reading.h"

#include <string>

namespace velmora::bridge {
namespace {

// Checks the bounds before the parser builds anything. Outside strings every bracket the parser
// accepts is structural, so the depth counted here is the depth of any value the text parses to.
Result<void> check_bounds(std::string_view text) {
    if (text.size() > MAX_PAGE_JSON_BYTES) {
        return make_error("JSON text of " + std::to_string(text.size()) +
                          " bytes exceeds the limit of " + std::to_string(MAX_PAGE_JSON_BYTES) +
                          " bytes");
    }
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        char const c = text[at];
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_PAGE_JSON_DEPTH) {
                return make_error("JSON nested deeper than " + std::to_string(MAX_PAGE_JSON_DEPTH) +
                                  " levels at byte " + std::to_string(at));
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return {};
}

} // namespace

Result<nlohmann::json> parse_json(std::string_view text) {
    if (auto bounded = check_bounds(text); !bounded) {
        return std::unexpected(bounded.error());
    }
    try {
        return nlohmann::json::parse(text);
    } catch (nlohmann::json::exception const& error) {
        return make_error(error.what());
    }
}

} // namespace velmora::bridge

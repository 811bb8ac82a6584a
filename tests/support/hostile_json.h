#pragma once

#include "bridge/json_reading.h"

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::testing {

// An array nested this many levels deep around a number.
inline nlohmann::json nested_array(std::size_t depth) {
    nlohmann::json value = 1;
    for (std::size_t level = 0; level < depth; ++level) {
        value = nlohmann::json::array({std::move(value)});
    }
    return value;
}

// What a hostile page sends where a reader wants a number, a resource id, a flag or a short
// text: nesting at the page bound and one beyond it (the reader may be handed a value that did
// not come through the parser), a huge array, keys that name a script object's prototype, and
// numbers no 32-bit reader takes. Every one of them is of the wrong type or out of range for
// such a reader.
inline std::vector<nlohmann::json> hostile_scalar_arguments() {
    return {
        nested_array(bridge::MAX_PAGE_JSON_DEPTH),
        nested_array(bridge::MAX_PAGE_JSON_DEPTH + 1),
        nlohmann::json(std::vector<int>(200'000, 7)),
        {{"__proto__", {{"polluted", true}}}, {"constructor", {{"prototype", {{"x", 1}}}}}},
        -1,
        4294967296LL,
        1e300,
        0.5,
    };
}

// A text far larger than any a page needs, which a text reader must take whole or refuse.
inline std::string huge_text() {
    return std::string(4 << 20, 'a');
}

} // namespace velmora::testing

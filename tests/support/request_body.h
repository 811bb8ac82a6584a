#pragma once

#include "platform/web_view.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora {

// A request body as the engine hands it over: read on demand.
inline platform::BodyReader body_of(std::vector<std::uint8_t> bytes) {
    return [bytes = std::move(bytes)] {
        return bytes;
    };
}

inline platform::BodyReader body_of(std::string_view text) {
    return body_of(std::vector<std::uint8_t>(text.begin(), text.end()));
}

} // namespace velmora

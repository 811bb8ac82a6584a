#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora::bridge {

// What a request-protocol handler answers: the back end turns it into the web view's response.
struct ProtocolAnswer {
    std::uint16_t status = 200;
    // In the order they are sent.
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
};

} // namespace velmora::bridge

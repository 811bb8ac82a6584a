#pragma once

#include "platform/error.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::bridge {

// A bridge call that a page posted through the web view instead of the request protocol.
struct PostedMessage {
    std::string command;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    nlohmann::json payload;
    std::map<std::string, std::string> headers; // names lower-cased
    bool custom_protocol_ipc_blocked = false;
    std::string invoke_key;
};

// Reads the posted text; the error is the reader's message, shown to the page with console.error.
[[nodiscard]] Result<PostedMessage> read_posted_message(std::string_view text);

} // namespace velmora::bridge

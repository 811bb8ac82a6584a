#pragma once

#include "bridge/protocol_message.h"
#include "platform/error.h"

#include <cstdint>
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
    Headers headers;
    bool custom_protocol_ipc_blocked = false;
    std::string invoke_key;
};

// Reads the posted text; the error is the reader's message, shown to the page with console.error.
[[nodiscard]] Result<PostedMessage> read_posted_message(std::string_view text);

} // namespace velmora::bridge

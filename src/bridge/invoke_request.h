#pragma once

#include "bridge/protocol_message.h"
#include "config/url.h"
#include "platform/error.h"
#include "runtime/plugin.h"

#include <cstdint>
#include <map>
#include <string>

namespace velmora::bridge {

// One bridge call as the shell reads it from either transport. Header names are lower-cased.
struct InvokeRequest {
    std::string command;
    std::uint32_t callback;
    std::uint32_t error;
    config::Url page_url;
    runtime::InvokeBody body;
    std::map<std::string, std::string> headers;
    std::string invoke_key;
};

// Reads a POST of the request protocol in the fixed order of its checks; the first failure's
// message is what the page receives with status 500.
[[nodiscard]] Result<InvokeRequest> parse_protocol_request(ProtocolRequest const& request);

} // namespace velmora::bridge

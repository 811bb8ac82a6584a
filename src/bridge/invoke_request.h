#pragma once

#include "bridge/page_address.h"
#include "bridge/protocol_message.h"
#include "config/url.h"
#include "platform/error.h"
#include "runtime/plugin.h"

#include <cstdint>
#include <string>

namespace velmora::bridge {

// One bridge call as the shell reads it from either transport. The headers are as the page sent
// them; they are lower-cased only for a call that reaches a plugin.
struct InvokeRequest {
    std::string command;
    std::uint32_t callback;
    std::uint32_t error;
    config::Url page_url;
    runtime::InvokeBody body;
    Headers headers;
    std::string invoke_key;
};

enum class BodyKind { Raw, Json };

// A POST of the request protocol read up to its body.
struct ProtocolCall {
    InvokeRequest request; // its body not yet read
    BodyKind body_kind;
};

// Reads a POST of the request protocol in the fixed order of its checks, all but the body's own
// reading: that is left to `read_protocol_body`, once the call is known to carry the run's key.
// The first failure's message is what the page receives with status 500. The request's headers
// move into the call.
[[nodiscard]] Result<ProtocolCall> parse_protocol_head(ProtocolRequest request,
                                                       PageAddresses& pages);

// The body as the command receives it: the raw bytes, or the JSON they hold (an empty body
// giving an empty object).
[[nodiscard]] Result<runtime::InvokeBody> read_protocol_body(BodyKind kind,
                                                             std::vector<std::uint8_t> bytes);

} // namespace velmora::bridge

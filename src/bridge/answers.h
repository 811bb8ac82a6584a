#pragma once

#include "bridge/protocol_message.h"
#include "runtime/plugin.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::bridge {

// Answers of the request protocol. Every one carries the CORS headers that let the page read it.
ProtocolAnswer options_response();
ProtocolAnswer method_not_allowed_response();
ProtocolAnswer plain_text_response(std::uint16_t status, std::string_view text);
ProtocolAnswer invoke_response(runtime::InvokeAnswer const& answer);

// "runCallback"(id, value) with the value given as JSON text; large objects and arrays go
// through JSON.parse so the page does not evaluate them as literals.
std::string run_callback_script(std::uint32_t id, std::string_view json_text);

// The JSON text of an answer's value: the JSON text itself, or raw bytes as an array of numbers.
std::string json_text_of(runtime::SuccessBody const& body);

} // namespace velmora::bridge

#pragma once

#include "platform/web_view.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::bridge {

// The request protocols speak the web view's own request and answer types.
using Headers = platform::HttpHeaders;
using ProtocolRequest = platform::ProtocolRequest;
using ProtocolAnswer = platform::ProtocolResponse;

// The value of the first header with this name, compared without regard to ASCII case.
std::optional<std::string_view> find_header(Headers const& headers, std::string_view name);

// The text with ASCII letters lower-cased; header names compare that way.
std::string ascii_lowercase(std::string_view text);

// Name → value with the names lower-cased, the first of several equal names kept: the headers
// as a command receives them.
std::map<std::string, std::string> lower_cased_headers(Headers const& headers);

// True for text made only of visible ASCII, blanks and tabs: what a header value may hold.
bool is_visible_ascii(std::string_view value);

} // namespace velmora::bridge

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::bridge {

// Header names and values in the order they were sent.
using Headers = std::vector<std::pair<std::string, std::string>>;

// The value of the first header with this name, compared without regard to ASCII case.
std::optional<std::string_view> find_header(Headers const& headers, std::string_view name);

// A request to one of the shell's request protocols, as the web view hands it over.
struct ProtocolRequest {
    std::string method;
    std::string uri;
    Headers headers;
    std::vector<std::uint8_t> body;
};

// The text with ASCII letters lower-cased; header names compare that way.
std::string ascii_lowercase(std::string_view text);

// True for text made only of visible ASCII, blanks and tabs: what a header value may hold.
bool is_visible_ascii(std::string_view value);

} // namespace velmora::bridge

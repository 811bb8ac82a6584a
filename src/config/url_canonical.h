#pragma once

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::config {

// One URL component's text in the URL parser's canonical form: the parser is run from that
// component's state over a dummy "https://dummy.invalid/", as the URL pattern does for the fixed
// text of its patterns. Empty text stays empty. Errors are the URL parser's. Any thread.
[[nodiscard]] Result<std::string> canonical_protocol(std::string_view value);
[[nodiscard]] Result<std::string> canonical_username(std::string_view value);
[[nodiscard]] Result<std::string> canonical_password(std::string_view value);
[[nodiscard]] Result<std::string> canonical_hostname(std::string_view value);
[[nodiscard]] Result<std::string> canonical_port(std::string_view value);
[[nodiscard]] Result<std::string> canonical_pathname(std::string_view value);
[[nodiscard]] Result<std::string> canonical_opaque_pathname(std::string_view value);
[[nodiscard]] Result<std::string> canonical_search(std::string_view value);
[[nodiscard]] Result<std::string> canonical_hash(std::string_view value);

// "ftp", "file", "http", "https", "ws" and "wss".
bool is_special_scheme(std::string_view scheme);
// The scheme's default port; none for "file" and the non-special schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme);

} // namespace velmora::config

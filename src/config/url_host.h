#pragma once

#include "platform/error.h"

#include <string>
#include <string_view>

namespace velmora::config {

// Special schemes hold domains and IP addresses; the others hold opaque hosts.
enum class HostKind { Special, Opaque };

// Parses a URL's host text (still percent-encoded, brackets included) and returns it serialised:
// a lower-case domain whose non-ASCII labels are punycode-encoded, a dotted-decimal IPv4
// address, a bracketed and compressed IPv6 address, or an opaque host. The UTS #46 mapping
// table is not applied: non-ASCII labels are only lower-cased (ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic letters) before encoding.
[[nodiscard]] Result<std::string> parse_host(std::string_view input, HostKind kind);

} // namespace velmora::config

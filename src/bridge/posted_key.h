#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::bridge {

// The invoke-key member of a posted message's top-level object, found in one pass over the text
// without reading the rest of it, so that a call without the run's key costs no more than that.
// The last member of that name counts, as in the full read. Nothing when the text is no object,
// has no such member, or its last one is not a string; a text that stops being JSON ends the
// search with what was found before. The value is cut after a few more characters than a key
// has, which no key matches.
[[nodiscard]] std::optional<std::string> posted_invoke_key(std::string_view text);

} // namespace velmora::bridge

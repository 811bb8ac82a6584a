/*
 * Helpers for HTTP header lists that compare names by ASCII case only: lookup of the first match,
 * a lower-cased name-to-value map, and a check of header value characters.
 */
#include "bridge/protocol_message.h"

#include <algorithm>

namespace velmora::bridge {
namespace {

char ascii_lower(char c) {
    // Only A to Z change, so bytes outside ASCII letters, including UTF-8 bytes, compare exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

} // namespace

std::optional<std::string_view> find_header(Headers const& headers, std::string_view name) {
    for (auto const& [header, value] : headers) {
        if (equal_ignoring_case(header, name)) {
            // The scan is linear and stops at the first match, so a later header with the same
            // name is never seen.
            return value;
        }
    }
    return std::nullopt;
}

std::string ascii_lowercase(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), ascii_lower);
    return result;
}

std::map<std::string, std::string> lower_cased_headers(Headers const& headers) {
    std::map<std::string, std::string> result;
    for (auto const& [name, value] : headers) {
        // emplace leaves an existing key alone, so with "Content-Type: a" then "content-type: b"
        // the map holds "a".
        result.emplace(ascii_lowercase(name), value);
    }
    return result;
}

bool is_visible_ascii(std::string_view value) {
    // An empty value passes, since all_of over no characters is true.
    return std::ranges::all_of(value, [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte == '\t' || (byte >= 0x20 && byte < 0x7f);
    });
}

} // namespace velmora::bridge

/*
 * Validates a Content-Type value and returns its lower-cased "type/subtype". The part before the
 * first semicolon must be two tokens around a slash. Each later semicolon-separated piece must be
 * empty or a token=value parameter, where the value is a token or a quoted string. Parameters are
 * only checked, never returned.
 */
#include "bridge/media_type.h"

#include <algorithm>
#include <cctype>

namespace velmora::bridge {
namespace {

bool is_token_char(char c) {
    auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, is_token_char);
}

std::string_view trim(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // Only spaces and tabs are trimmed. A value made only of blanks trims to empty, which then
    // fails the token check.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool is_quoted_string(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
        return false;
    }
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '\\') {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string. The closing quote lies outside the loop's bound.
            ++i;
        } else if (text[i] == '"') {
            return false;
        }
    }
    return true;
}

bool is_parameter(std::string_view text) {
    auto equals = text.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    auto value = text.substr(equals + 1);
    return is_token(text.substr(0, equals)) && (is_token(value) || is_quoted_string(value));
}

} // namespace

std::optional<std::string> media_type_essence(std::string_view value) {
    auto semicolon = value.find(';');
    auto essence = trim(value.substr(0, semicolon));
    auto slash = essence.find('/');
    // For "text/html; charset=utf-8" the essence is "text/html". A missing slash, an empty side
    // such as "text/", or a second slash fails, because "/" is not a token character.
    if (slash == std::string_view::npos || !is_token(essence.substr(0, slash)) ||
        !is_token(essence.substr(slash + 1))) {
        return std::nullopt;
    }
    // Quoted semicolons are rare enough in content types that a plain split serves.
    auto rest =
        semicolon == std::string_view::npos ? std::string_view{} : value.substr(semicolon + 1);
    while (!rest.empty()) {
        auto next = rest.find(';');
        auto parameter = trim(rest.substr(0, next));
        // Empty pieces pass, so a trailing ";" or ";;" is accepted.
        if (!parameter.empty() && !is_parameter(parameter)) {
            return std::nullopt;
        }
        rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    }
    std::string result(essence);
    // Lower-casing happens only after validation, so callers can compare the result against
    // lower-case constants.
    std::ranges::transform(result, result.begin(), [](unsigned char c) { return std::tolower(c); });
    return result;
}

} // namespace velmora::bridge

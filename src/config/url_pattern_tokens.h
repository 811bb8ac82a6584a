#pragma once

#include "platform/error.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::config {

enum class PatternTokenType {
    Open,          // "{"
    Close,         // "}"
    Regexp,        // "(...)", value without the parentheses
    Name,          // ":name", value without the colon
    Char,          // any other character
    EscapedChar,   // "\x", value without the backslash
    OtherModifier, // "?" or "+"
    Asterisk,      // "*"
    End,           // after the last character
    InvalidChar,   // a character that starts no valid token (lenient tokenizing only)
};

struct PatternToken {
    PatternTokenType type;
    // Byte offset of the token in the pattern text.
    std::size_t index;
    std::string value;
};

// Strict tokenizing fails on an invalid token; lenient tokenizing keeps it as InvalidChar.
enum class TokenizePolicy { Strict, Lenient };

// Splits a URL pattern text (valid UTF-8) into tokens, ending with one End token. Group names
// are ASCII identifiers ("$", "_", letters, then digits as well).
[[nodiscard]] Result<std::vector<PatternToken>> tokenize_pattern(std::string_view input,
                                                                 TokenizePolicy policy);

} // namespace velmora::config

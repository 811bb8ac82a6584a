#pragma once

#include "platform/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::config {

enum class LabelTokenKind {
    Char,                 // that one character
    AnyChar,              // "?"
    AnySequence,          // "*"
    AnyRecursiveSequence, // "**" as a whole path component, with its separator
    AnyWithin,            // "[...]"
    AnyExcept,            // "[!...]"
};

// One character (first == last) or an inclusive range of a bracket class.
struct CharSpecifier {
    char32_t first;
    char32_t last;
    bool operator==(CharSpecifier const&) const = default;
};

struct LabelToken {
    LabelTokenKind kind;
    char32_t character = 0;
    std::vector<CharSpecifier> specifiers;
    bool operator==(LabelToken const&) const = default;
};

// A wildcard pattern over window and web-view labels. Slash and backslash are separators.
// Characters are Unicode scalar values of the UTF-8 text; case matters. Immutable.
class LabelPattern {
public:
    // Errors read "Pattern syntax error near position N: <reason>", N counting characters from 0,
    // pointing at the first "*" of a bad star run or at the "[" of a bad class.
    [[nodiscard]] static Result<LabelPattern> compile(std::string_view source);

    std::string const& source() const { return m_source; }
    std::vector<LabelToken> const& tokens() const { return m_tokens; }
    bool has_recursive_wildcard() const { return m_has_recursive_wildcard; }

    // True when the tokens consume the whole label. Linear backtracking over the last star keeps
    // the cost at pattern length times label length at worst.
    bool matches(std::string_view label) const;

private:
    LabelPattern(std::string source, std::vector<LabelToken> tokens, bool has_recursive_wildcard);

    std::string m_source;
    std::vector<LabelToken> m_tokens;
    bool m_has_recursive_wildcard;
};

} // namespace velmora::config

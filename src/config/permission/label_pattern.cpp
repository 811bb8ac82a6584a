/*
 * Compiles a glob-like text into tokens and matches labels against them. Compiler first decodes
 * the whole source with decode_utf8_at, so positions and characters count decoded units, not
 * bytes. It then reads left to right, turning "?", star runs and bracket classes into tokens and
 * every other unit into a literal. LabelPattern::compile runs it and wraps the tokens, the source
 * text and the recursive flag. matches then walks label and tokens together, remembering only the
 * last star to back up to.
 */
#include "config/permission/label_pattern.h"

#include "config/permission/utf8.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <utility>

namespace velmora::config {

namespace {

// Reported at the first star of any run of three or more, e.g. position 2 for "ab***".
constexpr std::string_view TOO_MANY_STARS = "wildcards are either regular `*` or recursive `**`";
// Reported when "**" has anything but a separator or the text's edge on either side, e.g. position
// 1 for "a**".
constexpr std::string_view MISPLACED_RECURSIVE =
    "recursive wildcards must form a single path component";
// Reported at the "[" when the class has no body or no closing "]" after its first member.
constexpr std::string_view INVALID_RANGE = "invalid range pattern";

bool is_separator(char32_t character) {
    return character == U'/' || character == U'\\';
}

// matches treats both star kinds alike, each absorbing any characters including separators; only
// compilation tells them apart.
bool is_sequence(LabelToken const& token) {
    return token.kind == LabelTokenKind::AnySequence ||
           token.kind == LabelTokenKind::AnyRecursiveSequence;
}

std::unexpected<Error> syntax_error(std::size_t position, std::string_view reason) {
    return make_error("Pattern syntax error near position " + std::to_string(position) + ": " +
                      std::string(reason));
}

// Broken bytes come back as INVALID_BYTE_BASE plus the byte, so such a byte in a pattern is a
// literal that only the same broken byte in a label matches.
std::vector<char32_t> decode_all(std::string_view text) {
    std::vector<char32_t> characters;
    for (std::size_t offset = 0; offset < text.size();) {
        auto const decoded = decode_utf8_at(text, offset);
        characters.push_back(decoded.value);
        offset += decoded.length;
    }
    return characters;
}

// Takes X-Y as an inclusive range only when a character follows the hyphen: "a-z" gives one range,
// while "a-" gives 'a' and '-' as single members, as does a leading hyphen.
std::vector<CharSpecifier> parse_specifiers(std::span<char32_t const> body) {
    std::vector<CharSpecifier> specifiers;
    for (std::size_t index = 0; index < body.size();) {
        if (index + 2 < body.size() && body[index + 1] == U'-') {
            specifiers.push_back({body[index], body[index + 2]});
            index += 3;
        } else {
            specifiers.push_back({body[index], body[index]});
            index += 1;
        }
    }
    return specifiers;
}

// The class parser always passes at least one member, since its body holds at least the first
// character.
bool within(std::vector<CharSpecifier> const& specifiers, char32_t character) {
    return std::ranges::any_of(specifiers, [character](CharSpecifier const& specifier) {
        return specifier.first <= character && character <= specifier.last;
    });
}

// Sequence tokens never reach this, because matches handles them before asking a token about a
// character; the false after the switch only completes the function.
bool accepts(LabelToken const& token, char32_t character) {
    switch (token.kind) {
    case LabelTokenKind::Char:
        return token.character == character;
    case LabelTokenKind::AnyChar:
        return true;
    case LabelTokenKind::AnyWithin:
        return within(token.specifiers, character);
    case LabelTokenKind::AnyExcept:
        return !within(token.specifiers, character);
    case LabelTokenKind::AnySequence:
    case LabelTokenKind::AnyRecursiveSequence:
        break;
    }
    return false;
}

// take_tokens moves the tokens out, so it belongs after run and is called once.
class Compiler {
public:
    explicit Compiler(std::string_view source) : m_characters(decode_all(source)) {}

    // Stops at the first error and returns it unchanged; on success every decoded unit has gone
    // into some token.
    Result<void> run() {
        while (m_index < m_characters.size()) {
            auto const step = next_token();
            if (!step) {
                return step;
            }
        }
        return {};
    }

    std::vector<LabelToken> take_tokens() { return std::move(m_tokens); }
    bool has_recursive_wildcard() const { return m_has_recursive_wildcard; }

private:
    // Each successful branch advances m_index by at least one, which ends run's loop.
    Result<void> next_token() {
        switch (m_characters[m_index]) {
        case U'?':
            m_tokens.push_back({LabelTokenKind::AnyChar, 0, {}});
            ++m_index;
            return {};
        case U'*':
            return stars();
        case U'[':
            return bracket_class();
        default:
            m_tokens.push_back({LabelTokenKind::Char, m_characters[m_index], {}});
            ++m_index;
            return {};
        }
    }

    Result<void> stars() {
        std::size_t const start = m_index;
        while (m_index < m_characters.size() && m_characters[m_index] == U'*') {
            ++m_index;
        }
        std::size_t const count = m_index - start;
        if (count > 2) {
            return syntax_error(start, TOO_MANY_STARS);
        }
        if (count == 1) {
            m_tokens.push_back({LabelTokenKind::AnySequence, 0, {}});
            return {};
        }
        // Only a run of exactly two stars reaches this point.
        return recursive_sequence(start);
    }

    Result<void> recursive_sequence(std::size_t start) {
        bool const at_component_start = start == 0 || is_separator(m_characters[start - 1]);
        bool const at_component_end =
            m_index == m_characters.size() || is_separator(m_characters[m_index]);
        if (!at_component_start || !at_component_end) {
            return syntax_error(start, MISPLACED_RECURSIVE);
        }
        // The separator belongs to the wildcard, so "**/**" collapses into one token.
        if (m_index < m_characters.size()) {
            ++m_index;
        }
        m_has_recursive_wildcard = true;
        if (m_tokens.empty() || m_tokens.back().kind != LabelTokenKind::AnyRecursiveSequence) {
            m_tokens.push_back({LabelTokenKind::AnyRecursiveSequence, 0, {}});
        }
        return {};
    }

    // The first character after "[" or "[!" is always a member, so "[]]" lists "]".
    Result<void> bracket_class() {
        std::size_t const start = m_index;
        // Only a "!" right after "[" makes the class AnyExcept; a later "!" is an ordinary member.
        bool const negated = start + 1 < m_characters.size() && m_characters[start + 1] == U'!';
        std::size_t const body_start = start + (negated ? 2 : 1);
        if (body_start >= m_characters.size()) {
            return syntax_error(start, INVALID_RANGE);
        }
        auto const first = m_characters.begin() + static_cast<std::ptrdiff_t>(body_start);
        // Searching from first + 1 lets "]" be the first member; "[]" alone then finds no closing
        // bracket and fails.
        auto const close = std::find(first + 1, m_characters.end(), U']');
        if (close == m_characters.end()) {
            return syntax_error(start, INVALID_RANGE);
        }
        auto const kind = negated ? LabelTokenKind::AnyExcept : LabelTokenKind::AnyWithin;
        // The span stops before the closing bracket, so the body is everything between "[" or "[!"
        // and "]".
        m_tokens.push_back({kind, 0, parse_specifiers(std::span<char32_t const>(first, close))});
        m_index = static_cast<std::size_t>(close - m_characters.begin()) + 1;
        return {};
    }

    std::vector<char32_t> m_characters;
    std::size_t m_index = 0;
    std::vector<LabelToken> m_tokens;
    bool m_has_recursive_wildcard = false;
};

} // namespace

LabelPattern::LabelPattern(std::string source, std::vector<LabelToken> tokens,
                           bool has_recursive_wildcard)
    : m_source(std::move(source)), m_tokens(std::move(tokens)),
      m_has_recursive_wildcard(has_recursive_wildcard) {
}

// A failed run becomes this result's error; on success the stored source is the text exactly as
// given.
Result<LabelPattern> LabelPattern::compile(std::string_view source) {
    Compiler compiler(source);
    if (auto const compiled = compiler.run(); !compiled) {
        return std::unexpected(compiled.error());
    }
    bool const recursive = compiler.has_recursive_wildcard();
    return LabelPattern(std::string(source), compiler.take_tokens(), recursive);
}

bool LabelPattern::matches(std::string_view label) const {
    std::size_t token = 0;
    std::size_t offset = 0;
    // The last star seen and where its consumed text ends; a mismatch lets it take one more.
    std::size_t star_token = m_tokens.size();
    std::size_t star_end = 0;
    while (true) {
        // A star is recorded at the current offset and skipped, so it first absorbs nothing; for
        // "a*c" against "abc" it is token 1 with star_end 1.
        if (token < m_tokens.size() && is_sequence(m_tokens[token])) {
            star_token = token;
            star_end = offset;
            ++token;
            continue;
        }
        // Label used up: only trailing stars may remain, checked after the loop.
        if (offset == label.size()) {
            break;
        }
        auto const decoded = decode_utf8_at(label, offset);
        // With every token used but label left, this fails like any mismatch and control falls to
        // the backtracking below.
        if (token < m_tokens.size() && accepts(m_tokens[token], decoded.value)) {
            ++token;
            offset += decoded.length;
            continue;
        }
        // No star seen means nothing can absorb the mismatched character.
        if (star_token == m_tokens.size()) {
            return false;
        }
        // star_end never passes offset, which is inside the label here, so this decode is in
        // range. For "a*c" against "abc", 'b' fails token 2, star_end grows to 2 and 'c' matches;
        // against "abcd" the trailing 'd' keeps growing star_end until the label ends with token 2
        // unused, giving false.
        star_end += decode_utf8_at(label, star_end).length;
        offset = star_end;
        token = star_token + 1;
    }
    // Trailing stars may absorb nothing, so "a*" matches "a"; an empty pattern matches only an
    // empty label.
    while (token < m_tokens.size() && is_sequence(m_tokens[token])) {
        ++token;
    }
    return token == m_tokens.size();
}

} // namespace velmora::config

/*
 * Turns one component's pattern text into a list of parts and then into one anchored regular
 * expression. parse_pattern_parts tokenizes strictly and PartParser walks the tokens, gathering
 * literal characters into pending fixed text that is passed through the component encoder and
 * emitted whenever a name, group, wildcard or the end arrives. Groups carry a prefix, suffix, name
 * and modifier; a literal right before a name or group becomes its prefix only when it equals the
 * options' prefix character. generate_pattern_regexp joins the regexp of each part between "^" and
 * "$", using the options' delimiter for segment wildcards.
 */
#include "config/url_pattern_parts.h"

#include "config/url_pattern_tokens.h"

#include <algorithm>
#include <utility>

namespace velmora::config {

namespace {

// The text a lone "*" stands for; classify_group compares group text against it.
constexpr std::string_view FULL_WILDCARD_REGEXP = ".*";

// Puts a backslash before each listed character so fixed text matches literally: "a.b" becomes
// "a\.b". Works byte by byte; bytes of multibyte UTF-8 sequences are never in the list.
std::string escape_regexp(std::string_view text) {
    static constexpr std::string_view SPECIAL = ".+*?^${}()[]|/\\";
    std::string out;
    for (char const ch : text) {
        if (SPECIAL.find(ch) != std::string_view::npos) {
            out += '\\';
        }
        out += ch;
    }
    return out;
}

// A lazy run of one or more characters other than the delimiter: "/" gives "[^\/]+?".
std::string segment_wildcard_regexp(PatternOptions options) {
    return "[^" + escape_regexp(options.delimiter) + "]+?";
}

// The final return covers values outside the enumerators.
std::string_view modifier_text(PartModifier modifier) {
    switch (modifier) {
    case PartModifier::None:
        return "";
    case PartModifier::Optional:
        return "?";
    case PartModifier::ZeroOrMore:
        return "*";
    case PartModifier::OneOrMore:
        return "+";
    }
    return "";
}

// No token means no modifier; the token is "?", "+" or "*", so anything that is neither "?" nor
// "*" is "+".
PartModifier modifier_of(PatternToken const* token) {
    if (token == nullptr) {
        return PartModifier::None;
    }
    if (token->value == "?") {
        return PartModifier::Optional;
    }
    return token->value == "*" ? PartModifier::ZeroOrMore : PartModifier::OneOrMore;
}

class PartParser {
public:
    // The segment wildcard text is computed once for classify_group's comparisons.
    PartParser(std::vector<PatternToken> tokens, PatternOptions options, PatternEncoder encode)
        : m_tokens(std::move(tokens)), m_options(options), m_encode(encode),
          m_segment_wildcard(segment_wildcard_regexp(options)) {}

    // Each parse_one call consumes at least one token or fails, because its last resort requires
    // End, so the loop ends.
    Result<std::vector<PatternPart>> run() {
        while (m_index < m_tokens.size()) {
            if (auto const step = parse_one(); !step) {
                return std::unexpected(step.error());
            }
        }
        return std::move(m_parts);
    }

private:
    // Tries a literal character, then a name, then a regexp or "*". For the pathname "/a/:id",
    // "/a" becomes pending fixed text and the "/" before ":id" becomes the part's prefix; in the
    // hostname, whose prefix option is empty, such a character joins the fixed text instead.
    Result<void> parse_one() {
        PatternToken const* const char_token = try_consume(PatternTokenType::Char);
        PatternToken const* const name_token = try_consume(PatternTokenType::Name);
        PatternToken const* const group_token = try_consume_regexp_or_wildcard(name_token);
        if (name_token != nullptr || group_token != nullptr) {
            std::string prefix = char_token != nullptr ? char_token->value : "";
            if (!prefix.empty() && prefix != m_options.prefix) {
                m_pending_fixed_value += prefix;
                prefix.clear();
            }
            if (auto const added = add_pending_fixed_value(); !added) {
                return added;
            }
            PatternToken const* const modifier = try_consume_modifier();
            return add_part(prefix, name_token, group_token, "", modifier);
        }
        // A character not followed by a name or group is plain fixed text.
        PatternToken const* fixed_token = char_token;
        if (fixed_token == nullptr) {
            fixed_token = try_consume(PatternTokenType::EscapedChar);
        }
        if (fixed_token != nullptr) {
            m_pending_fixed_value += fixed_token->value;
            return {};
        }
        if (try_consume(PatternTokenType::Open) != nullptr) {
            return parse_group();
        }
        // Anything else must be End; a stray "}" or modifier fails with its offset.
        if (auto const added = add_pending_fixed_value(); !added) {
            return added;
        }
        return consume_required(PatternTokenType::End);
    }

    // "{prefix :name(regexp) suffix}modifier"
    Result<void> parse_group() {
        std::string const prefix = consume_text();
        PatternToken const* const name_token = try_consume(PatternTokenType::Name);
        PatternToken const* const group_token = try_consume_regexp_or_wildcard(name_token);
        std::string const suffix = consume_text();
        if (auto const closed = consume_required(PatternTokenType::Close); !closed) {
            return closed;
        }
        PatternToken const* const modifier = try_consume_modifier();
        return add_part(prefix, name_token, group_token, suffix, modifier);
    }

    // The returned pointer points into m_tokens, which is never changed after construction, so it
    // stays valid.
    PatternToken const* try_consume(PatternTokenType type) {
        if (m_index >= m_tokens.size() || m_tokens[m_index].type != type) {
            return nullptr;
        }
        return &m_tokens[m_index++];
    }

    // "?" and "+" are OtherModifier tokens; "*" is an Asterisk token.
    PatternToken const* try_consume_modifier() {
        PatternToken const* const token = try_consume(PatternTokenType::OtherModifier);
        return token != nullptr ? token : try_consume(PatternTokenType::Asterisk);
    }

    // After a name, "*" is its modifier; alone it is a full wildcard.
    PatternToken const* try_consume_regexp_or_wildcard(PatternToken const* name_token) {
        // In ":id*" a name is present, so "*" is not consumed here and try_consume_modifier later
        // takes it as ZeroOrMore.
        PatternToken const* const token = try_consume(PatternTokenType::Regexp);
        if (name_token == nullptr && token == nullptr) {
            return try_consume(PatternTokenType::Asterisk);
        }
        return token;
    }

    Result<void> consume_required(PatternTokenType type) {
        if (try_consume(type) == nullptr) {
            // The offset comes from the current token, clamped to the last one (End) when the
            // index has run past the list.
            std::size_t const offset = m_tokens[std::min(m_index, m_tokens.size() - 1)].index;
            return make_error("unexpected token at offset " + std::to_string(offset));
        }
        return {};
    }

    // Gathers literal and escaped characters until any other token; the escaped ones are stored
    // without their backslash.
    std::string consume_text() {
        std::string text;
        for (;;) {
            PatternToken const* token = try_consume(PatternTokenType::Char);
            if (token == nullptr) {
                token = try_consume(PatternTokenType::EscapedChar);
            }
            if (token == nullptr) {
                return text;
            }
            text += token->value;
        }
    }

    // The pending text is emptied before encoding, so an encoder error leaves it empty; empty text
    // adds no part, so the encoder never sees it here.
    Result<void> add_pending_fixed_value() {
        if (m_pending_fixed_value.empty()) {
            return {};
        }
        auto encoded = m_encode(std::exchange(m_pending_fixed_value, {}));
        if (!encoded) {
            return std::unexpected(encoded.error());
        }
        m_parts.push_back(
            {PartType::FixedText, std::move(*encoded), PartModifier::None, "", "", ""});
        return {};
    }

    Result<void> add_part(std::string const& prefix, PatternToken const* name_token,
                          PatternToken const* group_token, std::string const& suffix,
                          PatternToken const* modifier_token) {
        PartModifier const modifier = modifier_of(modifier_token);
        // "{abc}" with no modifier is just fixed text and joins the pending text.
        if (name_token == nullptr && group_token == nullptr && modifier == PartModifier::None) {
            m_pending_fixed_value += prefix;
            return {};
        }
        if (auto const added = add_pending_fixed_value(); !added) {
            return added;
        }
        // "{abc}?" becomes fixed text with a modifier, after the pending text before it is
        // flushed.
        if (name_token == nullptr && group_token == nullptr) {
            return add_optional_fixed_text(prefix, modifier);
        }
        PatternPart part;
        part.modifier = modifier;
        classify_group(part, group_token);
        if (name_token != nullptr) {
            part.name = name_token->value;
        } else {
            part.name = std::to_string(m_next_numeric_name++);
        }
        // Repeated names, as in "/:id/:id", fail the whole component.
        if (std::ranges::any_of(m_parts,
                                [&](PatternPart const& p) { return p.name == part.name; })) {
            return make_error("duplicate group name \"" + part.name + "\"");
        }
        // Prefix and suffix are encoded separately; an error in either fails the part, the
        // prefix's error being reported first.
        auto encoded_prefix = m_encode(prefix);
        auto encoded_suffix = m_encode(suffix);
        if (!encoded_prefix || !encoded_suffix) {
            return std::unexpected(encoded_prefix ? encoded_suffix.error()
                                                  : encoded_prefix.error());
        }
        part.prefix = std::move(*encoded_prefix);
        part.suffix = std::move(*encoded_suffix);
        m_parts.push_back(std::move(part));
        return {};
    }

    // "{text}?" and the like: fixed text with a modifier.
    Result<void> add_optional_fixed_text(std::string const& text, PartModifier modifier) {
        if (text.empty()) {
            return {};
        }
        auto encoded = m_encode(text);
        if (!encoded) {
            return std::unexpected(encoded.error());
        }
        m_parts.push_back({PartType::FixedText, std::move(*encoded), modifier, "", "", ""});
        return {};
    }

    // A group whose text is the segment or full wildcard's own is stored as that wildcard.
    void classify_group(PatternPart& part, PatternToken const* group_token) const {
        std::string value;
        if (group_token == nullptr) {
            value = m_segment_wildcard;
        } else if (group_token->type == PatternTokenType::Asterisk) {
            value = FULL_WILDCARD_REGEXP;
        } else {
            value = group_token->value;
        }
        if (value == m_segment_wildcard) {
            part.type = PartType::SegmentWildcard;
        } else if (value == FULL_WILDCARD_REGEXP) {
            part.type = PartType::FullWildcard;
        } else {
            part.type = PartType::Regexp;
            part.value = std::move(value);
        }
    }

    std::vector<PatternToken> m_tokens;
    PatternOptions m_options;
    PatternEncoder m_encode;
    std::string m_segment_wildcard;
    std::vector<PatternPart> m_parts;
    // Literal text gathered since the last part, not yet encoded.
    std::string m_pending_fixed_value;
    std::size_t m_index = 0;
    // Next number for unnamed groups.
    std::size_t m_next_numeric_name = 0;
};

// Fixed text without a modifier is the escaped literal; with one it is a non-capturing group with
// that modifier, as in "(?:abc)?". Every other part gets exactly one capturing group.
std::string part_regexp(PatternPart const& part, PatternOptions options) {
    std::string_view const modifier = modifier_text(part.modifier);
    if (part.type == PartType::FixedText) {
        if (part.modifier == PartModifier::None) {
            return escape_regexp(part.value);
        }
        return "(?:" + escape_regexp(part.value) + ")" + std::string(modifier);
    }
    // Wildcards are rebuilt from the options here because classify_group left their value empty.
    std::string value = part.value;
    if (part.type == PartType::SegmentWildcard) {
        value = segment_wildcard_regexp(options);
    } else if (part.type == PartType::FullWildcard) {
        value = FULL_WILDCARD_REGEXP;
    }
    bool const single =
        part.modifier == PartModifier::None || part.modifier == PartModifier::Optional;
    // With no prefix or suffix, ":id" becomes "([^\/]+?)" and a repeated part puts the modifier
    // inside the capture: "((?:x)+)".
    if (part.prefix.empty() && part.suffix.empty()) {
        if (single) {
            return "(" + value + ")" + std::string(modifier);
        }
        return "((?:" + value + ")" + std::string(modifier) + ")";
    }
    std::string const prefix = escape_regexp(part.prefix);
    std::string const suffix = escape_regexp(part.suffix);
    if (single) {
        // "/:id?" in a path becomes "(?:\/([^\/]+?))?", so the "/" is optional together with the
        // segment.
        return "(?:" + prefix + "(" + value + ")" + suffix + ")" + std::string(modifier);
    }
    // Repeats carry the suffix and prefix between them: "/:p+" matches "/a/b/c".
    std::string out = "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value +
                      "))*)" + suffix + ")";
    // ZeroOrMore makes the whole repeated group optional, so "/:p*" also matches the empty string.
    if (part.modifier == PartModifier::ZeroOrMore) {
        out += "?";
    }
    return out;
}

} // namespace

// Strict tokenizing makes a bad character an error here instead of an InvalidChar token.
Result<std::vector<PatternPart>> parse_pattern_parts(std::string_view input, PatternOptions options,
                                                     PatternEncoder encode) {
    auto tokens = tokenize_pattern(input, TokenizePolicy::Strict);
    if (!tokens) {
        return std::unexpected(tokens.error());
    }
    return PartParser(std::move(*tokens), options, encode).run();
}

// An empty part list gives "^$", which matches only the empty string, as with an empty port text.
std::string generate_pattern_regexp(std::vector<PatternPart> const& parts, PatternOptions options) {
    std::string out = "^";
    for (PatternPart const& part : parts) {
        out += part_regexp(part, options);
    }
    return out + "$";
}

} // namespace velmora::config

/*
 * Compiles a URL pattern string into one anchored regular expression per URL component and tests
 * parsed URLs against them. compile_pattern_string checks length and UTF-8, tokenizes leniently,
 * and ConstructorStringParser cuts the token stream into component texts. compile_components turns
 * absent texts into "*", clears a default port, picks each component's encoder and options, and
 * compiles each text through parse_pattern_parts and generate_pattern_regexp. UrlPattern::compile
 * keeps the source and the eight regexes behind a shared pointer to const, and test requires every
 * regex to match the matching piece of a Url. Components compile in enum order because the
 * pathname's encoding depends on the already compiled protocol regex.
 */
#include "config/url_pattern.h"

#include "config/url_canonical.h"
#include "config/url_pattern_parts.h"
#include "config/url_pattern_tokens.h"
#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <optional>
#include <regex>

namespace velmora::config {

namespace {

// Patterns are short; the bound keeps regex construction and its recursion small.
constexpr std::size_t MAX_PATTERN_LENGTH = 8 * 1024;

// The enumerator order is the index into ComponentTexts, the compiled regex array, the recipe
// table and test's input array, so all four must list components in this same order.
enum class Component { Protocol, Username, Password, Hostname, Port, Pathname, Search, Hash };
// Must equal the number of Component enumerators; nothing checks this.
constexpr std::size_t COMPONENT_COUNT = 8;

// The component texts of a pattern; absent where the pattern string did not give one.
using ComponentTexts = std::array<std::optional<std::string>, COMPONENT_COUNT>;

// Returns a reference so callers can both test a slot for presence and assign it.
std::optional<std::string>& text_of(ComponentTexts& texts, Component component) {
    return texts[static_cast<std::size_t>(component)];
}

// A protocol pattern counts as special when its compiled regex fully matches any of these names,
// which lets "https:host" reach the authority and gives a skipped path the text "/".
constexpr std::array<std::string_view, 6> SPECIAL_SCHEME_NAMES{"ftp",   "file", "http",
                                                               "https", "ws",   "wss"};

// libstdc++'s default executor recurses once per input character and overflows the stack on
// long inputs; the polynomial (breadth-first) executor needs no recursion per character, and
// refuses back-references, which a URL pattern has no use for.
constexpr auto REGEX_FLAGS = std::regex::ECMAScript | std::regex_constants::__polynomial;

// Strictly tokenizes and parses the text into parts, with the encoder canonicalizing fixed text,
// then compiles the generated "^...$" expression. Parse errors pass through unchanged; a
// regex_error raised by group text that the part parser let through becomes an error quoting the
// component text.
Result<std::regex> compile_component(std::string_view text, PatternEncoder encode,
                                     PatternOptions options) {
    auto const parts = parse_pattern_parts(text, options, encode);
    if (!parts) {
        return std::unexpected(parts.error());
    }
    try {
        return std::regex(generate_pattern_regexp(*parts, options), REGEX_FLAGS);
    } catch (std::regex_error const&) {
        return make_error("invalid regular expression in \"" + std::string(text) + "\"");
    }
}

// True when the regex matches one whole name: protocol "http{s}?" matches "http" and "https", and
// "*" matches all six.
bool matches_special_scheme(std::regex const& protocol) {
    return std::ranges::any_of(SPECIAL_SCHEME_NAMES, [&](std::string_view scheme) {
        return std::regex_match(scheme.begin(), scheme.end(), protocol);
    });
}

// The constructor string parser's states; the order matters to change_state's range tests.
enum class ParserState {
    Init,
    Protocol,
    // Transitional state after the protocol; it owns no text, and only decides whether a username
    // or a hostname comes next.
    Authority,
    Username,
    Password,
    Hostname,
    Port,
    Pathname,
    Search,
    Hash,
    Done,
};

// Inclusive range test that relies on the declaration order of ParserState: between(Username,
// Protocol, Password) is true.
bool between(ParserState state, ParserState first, ParserState last) {
    return state >= first && state <= last;
}

// Only called for states that own text; change_state never passes Init, Authority or Done, so the
// default case serves the Hash state.
Component component_of(ParserState state) {
    switch (state) {
    case ParserState::Protocol:
        return Component::Protocol;
    case ParserState::Username:
        return Component::Username;
    case ParserState::Password:
        return Component::Password;
    case ParserState::Hostname:
        return Component::Hostname;
    case ParserState::Port:
        return Component::Port;
    case ParserState::Pathname:
        return Component::Pathname;
    case ParserState::Search:
        return Component::Search;
    default:
        return Component::Hash;
    }
}

// Splits a pattern string such as "https://*.example.com/app/*" into its component texts,
// walking the leniently tokenized text and cutting it at the component separators that lie
// outside groups.
class ConstructorStringParser {
public:
    // m_input is a view, so the input must outlive the parser; component strings are cut from it
    // by the byte offsets that the tokens carry, and the token list must end with an End token.
    ConstructorStringParser(std::string_view input, std::vector<PatternToken> tokens)
        : m_input(input), m_tokens(std::move(tokens)) {}

    // Each pass feeds one token to step. State changes and rewinds move the index themselves and
    // set the increment to 0, so the index is not advanced again and the new component's first
    // token is not skipped. Tokens inside {...} are skipped so separators there never cut a
    // component; only the closing token reaches step. Because of rewinds, one token may be visited
    // more than once.
    Result<ComponentTexts> run() {
        while (m_token_index < m_tokens.size()) {
            m_token_increment = 1;
            // At End, end_of_input may rewind and reparse under a new state; when it returns false
            // the loop stops.
            if (m_tokens[m_token_index].type == PatternTokenType::End) {
                if (!end_of_input()) {
                    break;
                }
                m_token_index += m_token_increment;
                continue;
            }
            // Nested groups are counted so only the outermost Close ends the skipping.
            if (is_group_open()) {
                ++m_group_depth;
                m_token_index += m_token_increment;
                continue;
            }
            if (m_group_depth > 0) {
                if (!is_group_close()) {
                    m_token_index += m_token_increment;
                    continue;
                }
                --m_group_depth;
            }
            if (auto const stepped = step(); !stepped) {
                return std::unexpected(stepped.error());
            }
            m_token_index += m_token_increment;
        }
        // A pattern that names a host but no port matches the default port only.
        if (text_of(m_result, Component::Hostname) && !text_of(m_result, Component::Port)) {
            // An empty port text compiles to "^$", which matches only a URL whose port string is
            // empty.
            text_of(m_result, Component::Port) = "";
        }
        return m_result;
    }

private:
    // False once parsing is done.
    bool end_of_input() {
        if (m_state == ParserState::Init) {
            rewind();
            if (is_hash_prefix()) {
                change_state(ParserState::Hash, 1);
            } else if (is_search_prefix()) {
                change_state(ParserState::Search, 1);
            } else {
                change_state(ParserState::Pathname, 0);
            }
            return true;
        }
        if (m_state == ParserState::Authority) {
            rewind_and_set_state(ParserState::Hostname);
            return true;
        }
        // Any other state stores its component up to End's offset; Done with skip 0 then stops the
        // loop.
        change_state(ParserState::Done, 0);
        return false;
    }

    // Most states only wait for the separator that ends their component and then call
    // change_state; tokens that are not separators leave the state unchanged.
    Result<void> step() {
        switch (m_state) {
        case ParserState::Init:
            // The first ":" outside groups ends the protocol; rewinding to the start lets the
            // Protocol state meet that ":" again with the component starting at token 0.
            if (is_protocol_suffix()) {
                rewind_and_set_state(ParserState::Protocol);
            }
            break;
        case ParserState::Protocol:
            if (is_protocol_suffix()) {
                return end_protocol();
            }
            break;
        case ParserState::Authority:
            if (is_identity_terminator()) {
                rewind_and_set_state(ParserState::Username);
            } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
                rewind_and_set_state(ParserState::Hostname);
            }
            break;
        case ParserState::Username:
            if (is_password_prefix()) {
                change_state(ParserState::Password, 1);
            } else if (is_identity_terminator()) {
                change_state(ParserState::Hostname, 1);
            }
            break;
        case ParserState::Password:
            if (is_identity_terminator()) {
                change_state(ParserState::Hostname, 1);
            }
            break;
        case ParserState::Hostname:
            // The hostname step also tracks IPv6 brackets before treating ":" as the port
            // separator.
            step_hostname();
            break;
        case ParserState::Port:
            // The "/" that ends the port is kept (skip 0) as the first character of the path.
            if (is_pathname_start()) {
                change_state(ParserState::Pathname, 0);
            } else {
                step_towards_search_or_hash();
            }
            break;
        case ParserState::Pathname:
            step_towards_search_or_hash();
            break;
        case ParserState::Search:
            if (is_hash_prefix()) {
                change_state(ParserState::Hash, 1);
            }
            break;
        case ParserState::Hash:
        case ParserState::Done:
            break;
        }
        return {};
    }

    Result<void> end_protocol() {
        auto const protocol =
            compile_component(make_component_string(), canonical_protocol, DEFAULT_PATTERN_OPTIONS);
        if (!protocol) {
            return std::unexpected(protocol.error());
        }
        m_protocol_matches_special_scheme = matches_special_scheme(*protocol);
        if (next_is_authority_slashes()) {
            change_state(ParserState::Authority, 3);
        } else if (m_protocol_matches_special_scheme) {
            change_state(ParserState::Authority, 1);
        } else {
            change_state(ParserState::Pathname, 1);
        }
        return {};
    }

    // A ":" inside "[...]" belongs to an IPv6 address, not to the port.
    void step_hostname() {
        if (is_non_special_pattern_char(m_token_index, "[")) {
            ++m_hostname_ipv6_bracket_depth;
        } else if (is_non_special_pattern_char(m_token_index, "]")) {
            --m_hostname_ipv6_bracket_depth;
        } else if (is_non_special_pattern_char(m_token_index, ":") &&
                   m_hostname_ipv6_bracket_depth == 0) {
            change_state(ParserState::Port, 1);
        } else if (is_pathname_start()) {
            change_state(ParserState::Pathname, 0);
        } else {
            step_towards_search_or_hash();
        }
    }

    void step_towards_search_or_hash() {
        if (is_search_prefix()) {
            change_state(ParserState::Search, 1);
        } else if (is_hash_prefix()) {
            change_state(ParserState::Hash, 1);
        }
    }

    void change_state(ParserState new_state, std::size_t skip) {
        using enum ParserState;
        if (m_state != Init && m_state != Authority && m_state != Done) {
            text_of(m_result, component_of(m_state)) = make_component_string();
        }
        // Leaving Init has no earlier component to fill, and entering Done skips nothing.
        if (m_state != Init && new_state != Done) {
            fill_skipped_components(new_state);
        }
        m_state = new_state;
        m_token_index += skip;
        m_component_start = m_token_index;
        m_token_increment = 0;
    }

    // Components skipped over between a given one and a later one become empty, so that
    // "https://h/p" matches only an empty username and "https://h?q" only the path "/".
    void fill_skipped_components(ParserState new_state) {
        using enum ParserState;
        auto& hostname = text_of(m_result, Component::Hostname);
        // From protocol or userinfo straight to port or later means no hostname was written:
        // "data:x" moves from Protocol to Pathname, so its hostname must be empty.
        if (between(m_state, Protocol, Password) && between(new_state, Port, Hash) && !hostname) {
            hostname = "";
        }
        auto& pathname = text_of(m_result, Component::Pathname);
        if (between(m_state, Protocol, Port) && between(new_state, Search, Hash) && !pathname) {
            pathname = m_protocol_matches_special_scheme ? "/" : "";
        }
        auto& search = text_of(m_result, Component::Search);
        if (between(m_state, Protocol, Pathname) && new_state == Hash && !search) {
            search = "";
        }
    }

    // Returns to the first token of the current component; the zero increment makes run reprocess
    // that token.
    void rewind() {
        m_token_index = m_component_start;
        m_token_increment = 0;
    }

    void rewind_and_set_state(ParserState state) {
        rewind();
        m_state = state;
    }

    // Indexes past the end read the last token, which is End because the tokenizer always appends
    // one, so lookahead at index + 1 and + 2 needs no bounds check; the token list must not be
    // empty.
    PatternToken const& safe_token(std::size_t index) const {
        return index < m_tokens.size() ? m_tokens[index] : m_tokens.back();
    }

    bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
        PatternToken const& token = safe_token(index);
        return token.value == value && (token.type == PatternTokenType::Char ||
                                        token.type == PatternTokenType::EscapedChar ||
                                        token.type == PatternTokenType::InvalidChar);
    }

    bool is_protocol_suffix() const { return is_non_special_pattern_char(m_token_index, ":"); }
    bool is_identity_terminator() const { return is_non_special_pattern_char(m_token_index, "@"); }
    bool is_password_prefix() const { return is_non_special_pattern_char(m_token_index, ":"); }
    bool is_pathname_start() const { return is_non_special_pattern_char(m_token_index, "/"); }
    bool is_hash_prefix() const { return is_non_special_pattern_char(m_token_index, "#"); }
    bool is_group_open() const { return m_tokens[m_token_index].type == PatternTokenType::Open; }
    bool is_group_close() const { return m_tokens[m_token_index].type == PatternTokenType::Close; }

    // The two "/" tokens right after the protocol's ":" mark an authority.
    bool next_is_authority_slashes() const {
        return is_non_special_pattern_char(m_token_index + 1, "/") &&
               is_non_special_pattern_char(m_token_index + 2, "/");
    }

    // A "?" right after a group is that group's modifier, not the start of the search.
    bool is_search_prefix() const {
        // A bare "?" is an OtherModifier token, so the first test fails for it; it starts the
        // search unless it follows a Name, Regexp, Close or Asterisk: "/:id?" keeps "?" as the
        // modifier, "/x?q" starts the search.
        if (is_non_special_pattern_char(m_token_index, "?")) {
            return true;
        }
        if (m_tokens[m_token_index].value != "?") {
            return false;
        }
        if (m_token_index == 0) {
            return true;
        }
        PatternTokenType const previous = safe_token(m_token_index - 1).type;
        return previous != PatternTokenType::Name && previous != PatternTokenType::Regexp &&
               previous != PatternTokenType::Close && previous != PatternTokenType::Asterisk;
    }

    // Each token's index is the byte offset where the token starts (the ":" of a name, the "(" of
    // a regexp), so the slice keeps the pattern's own spelling, including escapes and group
    // syntax.
    std::string make_component_string() const {
        std::size_t const start = safe_token(m_component_start).index;
        std::size_t const end = m_tokens[m_token_index].index;
        return std::string(m_input.substr(start, end - start));
    }

    std::string_view m_input;
    std::vector<PatternToken> m_tokens;
    ComponentTexts m_result;
    // Index of the token that starts the current component.
    std::size_t m_component_start = 0;
    std::size_t m_token_index = 0;
    // 1 in normal steps; 0 after a state change or rewind that already placed the index.
    std::size_t m_token_increment = 1;
    std::size_t m_group_depth = 0;
    // Depth of literal "[" minus "]" in the hostname; ":" starts the port only at depth 0.
    int m_hostname_ipv6_bracket_depth = 0;
    // Set by end_protocol; read by fill_skipped_components to choose "/" or "" as an empty path.
    bool m_protocol_matches_special_scheme = false;
    ParserState m_state = ParserState::Init;
};

// Detects a hostname starting with "[", "{[" or "\[", as in "[::1]", whose text goes through
// canonical_ipv6_hostname.
bool is_ipv6_hostname_pattern(std::string_view hostname) {
    return hostname.size() >= 2 &&
           (hostname[0] == '[' ||
            ((hostname[0] == '{' || hostname[0] == '\\') && hostname[1] == '['));
}

// Accepts only hex digits, brackets and colons and lowercases A-F by adding 0x20 ('A' 0x41 becomes
// 'a' 0x61), so "[::AB]" becomes "[::ab]"; any other character fails.
Result<std::string> canonical_ipv6_hostname(std::string_view value) {
    std::string out;
    for (char const ch : value) {
        bool const hex =
            (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        if (!hex && ch != '[' && ch != ']' && ch != ':') {
            return make_error("invalid IPv6 address");
        }
        out += static_cast<char>(ch >= 'A' && ch <= 'F' ? ch + 0x20 : ch);
    }
    return out;
}

// Takes the texts by value so absent ones can be filled in.
Result<std::array<std::regex, COMPONENT_COUNT>> compile_components(ComponentTexts texts) {
    for (auto& text : texts) {
        if (!text) {
            // An absent component matches anything.
            text = "*";
        }
    }
    std::string const& protocol = *text_of(texts, Component::Protocol);
    std::string& port = *text_of(texts, Component::Port);
    // A port text that equals the protocol's default port number in decimal is cleared, so it
    // compiles to "^$" like a pattern that gives no port; only exact text equality counts.
    if (auto const default_number = default_port(protocol);
        default_number && port == std::to_string(*default_number)) {
        port.clear();
    }
    std::string const& hostname = *text_of(texts, Component::Hostname);
    // One component's encoder and options; only the pathname entry is changed at compile time.
    struct Recipe {
        Component component;
        PatternEncoder encode;
        PatternOptions options;
    };
    std::array<Recipe, COMPONENT_COUNT> recipes{{
        {Component::Protocol, canonical_protocol, DEFAULT_PATTERN_OPTIONS},
        {Component::Username, canonical_username, DEFAULT_PATTERN_OPTIONS},
        {Component::Password, canonical_password, DEFAULT_PATTERN_OPTIONS},
        {Component::Hostname,
         is_ipv6_hostname_pattern(hostname) ? canonical_ipv6_hostname : canonical_hostname,
         HOSTNAME_PATTERN_OPTIONS},
        {Component::Port, canonical_port, DEFAULT_PATTERN_OPTIONS},
        {Component::Pathname, canonical_opaque_pathname, DEFAULT_PATTERN_OPTIONS},
        {Component::Search, canonical_search, DEFAULT_PATTERN_OPTIONS},
        {Component::Hash, canonical_hash, DEFAULT_PATTERN_OPTIONS},
    }};
    std::array<std::regex, COMPONENT_COUNT> regexes;
    // The recipe is a copy, so switching the pathname encoder does not alter the table; the
    // protocol is compiled first, which the pathname check needs.
    for (Recipe recipe : recipes) {
        auto const index = static_cast<std::size_t>(recipe.component);
        // Hierarchical paths are known only once the protocol pattern is compiled.
        if (recipe.component == Component::Pathname &&
            matches_special_scheme(regexes[static_cast<std::size_t>(Component::Protocol)])) {
            recipe.encode = canonical_pathname;
            recipe.options = PATHNAME_PATTERN_OPTIONS;
        }
        auto regex = compile_component(*texts[index], recipe.encode, recipe.options);
        if (!regex) {
            return std::unexpected(regex.error());
        }
        regexes[index] = std::move(*regex);
    }
    return regexes;
}

// Length and UTF-8 are checked before tokenizing, then the parser's texts are compiled; any
// failure returns the first error.
Result<std::array<std::regex, COMPONENT_COUNT>> compile_pattern_string(std::string_view source) {
    if (source.size() > MAX_PATTERN_LENGTH) {
        return make_error("longer than " + std::to_string(MAX_PATTERN_LENGTH) + " bytes");
    }
    // The input is valid UTF-8 only if converting it changes nothing.
    if (platform::to_valid_utf8(source) != source) {
        return make_error("not valid UTF-8");
    }
    auto tokens = tokenize_pattern(source, TokenizePolicy::Lenient);
    if (!tokens) {
        return std::unexpected(tokens.error());
    }
    auto const texts = ConstructorStringParser(source, std::move(*tokens)).run();
    if (!texts) {
        return std::unexpected(texts.error());
    }
    // Without a protocol the pattern is relative, and no base URL is available to complete it.
    if (!(*texts)[static_cast<std::size_t>(Component::Protocol)]) {
        return make_error("relative pattern without a base URL");
    }
    return compile_components(*texts);
}

} // namespace

// The source is kept verbatim for source(); components are indexed by Component.
struct UrlPattern::Compiled {
    std::string source;
    std::array<std::regex, COMPONENT_COUNT> components;
};

UrlPattern::UrlPattern(std::unique_ptr<Compiled> compiled) : m_compiled(std::move(compiled)) {
}

UrlPattern::~UrlPattern() = default;

// Errors carry the prefix "invalid URL pattern: ". The pointer is made with new because the
// constructor is private, which make_shared cannot reach.
Result<std::shared_ptr<UrlPattern const>> UrlPattern::compile(std::string_view source) {
    auto components = compile_pattern_string(source);
    if (!components) {
        return make_error("invalid URL pattern: " + components.error().message);
    }
    auto compiled =
        std::make_unique<Compiled>(Compiled{std::string(source), std::move(*components)});
    return std::shared_ptr<UrlPattern const>(new UrlPattern(std::move(compiled)));
}

std::string const& UrlPattern::source() const {
    return m_compiled->source;
}

// Builds the eight inputs in Component order, with an absent port, query or fragment given as the
// empty string, and returns false at the first component whose regex does not match the whole
// input.
bool UrlPattern::test(Url const& url) const {
    std::array<std::string, COMPONENT_COUNT> const inputs{
        url.scheme(),
        url.username(),
        url.password(),
        url.host(),
        url.port() ? std::to_string(*url.port()) : std::string{},
        url.path(),
        url.query().value_or(""),
        url.fragment().value_or(""),
    };
    for (std::size_t index = 0; index < COMPONENT_COUNT; ++index) {
        if (!std::regex_match(inputs[index], m_compiled->components[index])) {
            return false;
        }
    }
    return true;
}

} // namespace velmora::config

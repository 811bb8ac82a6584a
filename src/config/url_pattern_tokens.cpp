/*
 * Splits pattern text into tokens, reading one UTF-8 sequence at a time. Each token records its
 * type, the byte offset where it starts and its value text. Modifier and brace characters become
 * structure tokens, ":" scans a name, "(" scans a balanced regexp group and any other character is
 * a Char. A malformed escape, name or regexp is an error under the strict policy and an
 * InvalidChar token under the lenient one, which lets the constructor string parser still cut the
 * text. An End token with the input's size as offset is always added last on success.
 */
#include "config/url_pattern_tokens.h"

#include "config/url_utf8.h"

namespace velmora::config {

namespace {

// Names start with an ASCII letter, "$" or "_" and may then contain digits; a non-ASCII byte ends
// a name.
bool is_name_code_point(unsigned char c, bool first) {
    bool const start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_';
    return start || (!first && c >= '0' && c <= '9');
}

class Tokenizer {
public:
    // m_input is a view, so the input must outlive the tokenizer.
    Tokenizer(std::string_view input, TokenizePolicy policy) : m_input(input), m_policy(policy) {}

    // m_index is where the next token starts; each tokenize_one call moves it past at least one
    // code point or fails, so the loop ends.
    Result<std::vector<PatternToken>> run() {
        while (m_index < m_input.size()) {
            seek_and_get_next_code_point(m_index);
            if (auto const step = tokenize_one(); !step) {
                return std::unexpected(step.error());
            }
        }
        add_token(PatternTokenType::End, m_index, m_index);
        return std::move(m_tokens);
    }

private:
    Result<void> tokenize_one() {
        // Any other byte, including the first byte of a multibyte sequence, starts a Char token
        // holding the whole sequence.
        switch (m_code_point) {
        case '*':
            add_token(PatternTokenType::Asterisk, m_next_index, m_index);
            return {};
        case '+':
        case '?':
            add_token(PatternTokenType::OtherModifier, m_next_index, m_index);
            return {};
        case '\\':
            return escaped_char();
        case '{':
            add_token(PatternTokenType::Open, m_next_index, m_index);
            return {};
        case '}':
            add_token(PatternTokenType::Close, m_next_index, m_index);
            return {};
        case ':':
            return name();
        case '(':
            return regexp();
        default:
            add_token(PatternTokenType::Char, m_next_index, m_index);
            return {};
        }
    }

    // A trailing backslash is an error; otherwise the value is the escaped character without the
    // backslash while the token's offset is that of the backslash, as in "\." giving ".".
    Result<void> escaped_char() {
        if (m_next_index == m_input.size()) {
            return tokenizing_error(m_next_index, m_index);
        }
        std::size_t const escaped_index = m_next_index;
        get_next_code_point();
        add_token(PatternTokenType::EscapedChar, m_next_index, escaped_index);
        return {};
    }

    // ":id/" gives a Name "id" and stops before "/". A ":" with no name character after it is an
    // error; under the lenient policy it becomes an InvalidChar whose value is ":".
    Result<void> name() {
        std::size_t const name_start = m_next_index;
        std::size_t position = name_start;
        while (position < m_input.size()) {
            seek_and_get_next_code_point(position);
            if (!is_name_code_point(m_code_point, position == name_start)) {
                break;
            }
            position = m_next_index;
        }
        if (position <= name_start) {
            return tokenizing_error(name_start, m_index);
        }
        add_token(PatternTokenType::Name, position, name_start);
        return {};
    }

    // A group's text must be ASCII, may not begin with "?" and may nest only groups that
    // begin with "?" (so it never adds a capture of its own).
    Result<void> regexp() {
        int depth = 1;
        std::size_t const regexp_start = m_next_index;
        std::size_t position = regexp_start;
        bool error = false;
        while (position < m_input.size()) {
            seek_and_get_next_code_point(position);
            // Non-ASCII bytes and a leading "?" fail the group.
            if (m_code_point >= 0x80 || (position == regexp_start && m_code_point == '?')) {
                error = true;
                break;
            }
            // A backslash and the ASCII character after it are kept raw in the value, so "\)" does
            // not close the group.
            if (m_code_point == '\\') {
                if (m_next_index == m_input.size()) {
                    error = true;
                    break;
                }
                get_next_code_point();
                if (m_code_point >= 0x80) {
                    error = true;
                    break;
                }
                position = m_next_index;
                continue;
            }
            if (m_code_point == ')') {
                if (--depth == 0) {
                    position = m_next_index;
                    break;
                }
            } else if (m_code_point == '(') {
                ++depth;
                if (m_next_index == m_input.size()) {
                    error = true;
                    break;
                }
                std::size_t const temporary = m_next_index;
                get_next_code_point();
                if (m_code_point != '?') {
                    error = true;
                    break;
                }
                m_next_index = temporary;
            }
            position = m_next_index;
        }
        // An unclosed group fails through depth, and "()" through the length test; the value
        // leaves out the final ")", so "(\d+)" gives "\d+".
        if (error || depth != 0 || position - regexp_start <= 1) {
            return tokenizing_error(regexp_start, m_index);
        }
        m_tokens.push_back(
            {PatternTokenType::Regexp, m_index,
             std::string(m_input.substr(regexp_start, position - regexp_start - 1))});
        m_index = position;
        return {};
    }

    // Under the lenient policy the text from value_position to next_position becomes an
    // InvalidChar token and scanning goes on from next_position.
    Result<void> tokenizing_error(std::size_t next_position, std::size_t value_position) {
        if (m_policy == TokenizePolicy::Strict) {
            return make_error("unexpected character at offset " + std::to_string(value_position));
        }
        add_token(PatternTokenType::InvalidChar, next_position, value_position);
        return {};
    }

    void seek_and_get_next_code_point(std::size_t index) {
        m_next_index = index;
        get_next_code_point();
    }

    // Only the first byte of a code point is kept: every decision here is about ASCII.
    void get_next_code_point() {
        m_code_point = static_cast<unsigned char>(m_input[m_next_index]);
        // Advances by the sequence length that the lead byte gives.
        m_next_index += utf8_sequence_length(m_code_point);
    }

    // The token's offset is always m_index, the token's first byte, even when its value starts
    // later, as with a Name whose value follows the ":".
    void add_token(PatternTokenType type, std::size_t next_position, std::size_t value_position) {
        m_tokens.push_back(
            {type, m_index,
             std::string(m_input.substr(value_position, next_position - value_position))});
        m_index = next_position;
    }

    std::string_view m_input;
    TokenizePolicy m_policy;
    std::vector<PatternToken> m_tokens;
    std::size_t m_index = 0;
    std::size_t m_next_index = 0;
    unsigned char m_code_point = 0;
};

} // namespace

Result<std::vector<PatternToken>> tokenize_pattern(std::string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

} // namespace velmora::config

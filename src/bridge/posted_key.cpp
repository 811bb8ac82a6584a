#include "bridge/posted_key.h"

#include "bridge/invoke_key.h"
#include "config/names.h"
#include "config/url_percent.h"

#include <cstring>

namespace velmora::bridge {
namespace {

constexpr std::string_view KEY_FIELD = names::INVOKE_KEY_FIELD;
// Enough to tell a field name or a key from anything longer.
constexpr std::size_t NAME_LIMIT = KEY_FIELD.size() + 1;
constexpr std::size_t KEY_LIMIT = INVOKE_KEY_LENGTH + 1;
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// Stands for a character outside ASCII, which neither the field name nor a key holds.
constexpr char NOT_ASCII = '\x80';

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where a number or a literal ends.
bool ends_literal(char c) {
    return is_space(c) || c == ',' || c == '}' || c == ']';
}

char unescaped(char c) {
    switch (c) {
    case '"':
    case '\\':
    case '/':
        return c;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return 0;
    }
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    std::optional<std::string> find_key() {
        std::optional<std::string> key;
        // The full read passes over a leading byte-order mark too.
        if (m_text.starts_with(BYTE_ORDER_MARK)) {
            m_at = BYTE_ORDER_MARK.size();
        }
        if (!take('{')) {
            return key;
        }
        if (take('}')) {
            return key;
        }
        std::string name;
        do {
            if (!read_string(&name, NAME_LIMIT) || !take(':')) {
                return key;
            }
            skip_space();
            if (name != KEY_FIELD) {
                if (!skip_value()) {
                    return key;
                }
                continue;
            }
            std::string value;
            bool const is_text = at('"');
            if (is_text ? !read_string(&value, KEY_LIMIT) : !skip_value()) {
                return key;
            }
            key = is_text ? std::optional(std::move(value)) : std::nullopt;
        } while (take(','));
        return key;
    }

private:
    bool at(char c) const { return m_at < m_text.size() && m_text[m_at] == c; }

    void skip_space() {
        while (m_at < m_text.size() && is_space(m_text[m_at])) {
            ++m_at;
        }
    }

    // The next character after any blanks, taken when it is `c`.
    bool take(char c) {
        skip_space();
        if (!at(c)) {
            return false;
        }
        ++m_at;
        return true;
    }

    // A string at the cursor, its decoded text kept in `out` up to `limit` bytes.
    bool read_string(std::string* out, std::size_t limit) {
        if (!take('"')) {
            return false;
        }
        out->clear();
        while (m_at < m_text.size()) {
            char const c = m_text[m_at++];
            if (c == '"') {
                return true;
            }
            char decoded = c;
            if (c == '\\') {
                if (!read_escape(decoded)) {
                    return false;
                }
            }
            if (out->size() < limit) {
                out->push_back(decoded);
            }
        }
        return false;
    }

    bool read_escape(char& decoded) {
        if (m_at >= m_text.size()) {
            return false;
        }
        char const c = m_text[m_at++];
        if (c != 'u') {
            decoded = unescaped(c);
            return decoded != 0;
        }
        if (m_text.size() - m_at < 4) {
            return false;
        }
        int code = 0;
        for (int i = 0; i < 4; ++i) {
            int const digit = config::hex_digit_value(m_text[m_at++]);
            if (digit < 0) {
                return false;
            }
            code = code * 16 + digit;
        }
        decoded = code < 0x80 ? static_cast<char>(code) : NOT_ASCII;
        return true;
    }

    // Skips a string: a quote ends it unless an odd run of backslashes stands before it.
    bool skip_string() {
        ++m_at;
        while (true) {
            void const* found = std::memchr(m_text.data() + m_at, '"', m_text.size() - m_at);
            if (found == nullptr) {
                return false;
            }
            std::size_t const quote = static_cast<char const*>(found) - m_text.data();
            std::size_t backslashes = 0;
            while (quote - backslashes > m_at && m_text[quote - backslashes - 1] == '\\') {
                ++backslashes;
            }
            m_at = quote + 1;
            if (backslashes % 2 == 0) {
                return true;
            }
        }
    }

    // Skips an object or array to its closing bracket; what lies inside is left to the full read.
    bool skip_nested() {
        std::size_t depth = 0;
        while (m_at < m_text.size()) {
            char const c = m_text[m_at];
            if (c == '"') {
                if (!skip_string()) {
                    return false;
                }
                continue;
            }
            ++m_at;
            if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return true;
            }
        }
        return false;
    }

    bool skip_value() {
        if (at('"')) {
            return skip_string();
        }
        if (at('{') || at('[')) {
            return skip_nested();
        }
        std::size_t const start = m_at;
        while (m_at < m_text.size() && !ends_literal(m_text[m_at])) {
            ++m_at;
        }
        return m_at > start;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

std::optional<std::string> posted_invoke_key(std::string_view text) {
    return Scanner(text).find_key();
}

} // namespace velmora::bridge

/*
 * Parses URLs with a byte-wise state machine whose states follow the basic URL parser of the
 * WHATWG URL standard, without base URLs, and reuses it to canonicalise single components.
 * Url::parse makes the input valid UTF-8, trims it and drops tabs and newlines. It then runs
 * BasicParser from SchemeStart into a UrlRecord, serialises the record into the href and path, and
 * moves the other fields into the Url. BasicParser keeps its position, collected text and flags
 * across states, so each state reads them as earlier states left them. The canonical_* functions
 * start the machine with a state override over a dummy https record and read back the one
 * component they set.
 */
#include "config/url.h"

#include "config/url_canonical.h"
#include "config/url_host.h"
#include "config/url_percent.h"
#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace velmora::config {

namespace {

// Bounds the work a hostile address can cause before any parsing starts.
constexpr std::size_t MAX_URL_LENGTH = 1024 * 1024;
// at() returns END for any index outside the input; bytes are read as unsigned char, so END never
// equals a real byte.
constexpr int END = -1;

struct SpecialScheme {
    std::string_view name;
    std::optional<std::uint16_t> default_port;
};

// Only these schemes take the special rules; file alone has no default port, so default_port gives
// nullopt for it as for any non-special scheme.
constexpr std::array SPECIAL_SCHEMES{
    SpecialScheme{"ftp", 21},  SpecialScheme{"file", std::nullopt},
    SpecialScheme{"http", 80}, SpecialScheme{"https", 443},
    SpecialScheme{"ws", 80},   SpecialScheme{"wss", 443},
};

SpecialScheme const* find_special_scheme(std::string_view scheme) {
    auto const found = std::ranges::find(SPECIAL_SCHEMES, scheme, &SpecialScheme::name);
    return found == SPECIAL_SCHEMES.end() ? nullptr : &*found;
}

enum class State {
    SchemeStart,
    Scheme,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    PathOrAuthority,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// The URL while it is being parsed: the host still tells "none" from "empty", and the path is
// either a list of segments or one opaque text.
struct UrlRecord {
    std::string scheme;
    std::string username;
    std::string password;
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    std::vector<std::string> path;
    // When set, the path is this text and serialize_path ignores the segment list.
    std::optional<std::string> opaque_path;
    // nullopt means no '?' was seen, while an empty string means a '?' with nothing after it;
    // serialize keeps the two apart.
    std::optional<std::string> query;
    std::optional<std::string> fragment;
};

bool is_ascii_alpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(int c) {
    return c >= '0' && c <= '9';
}
char ascii_lower(int c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
}

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    // Only the first argument is lowered, so the second must already be lower case: "%2E" equals
    // "%2e".
    return std::ranges::equal(text, lower, {}, [](char ch) { return ascii_lower(ch); });
}

bool is_single_dot_segment(std::string_view segment) {
    return segment == "." || equals_ignoring_case(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment) {
    // Percent-encoded dots count too, so ".%2E" is treated like "..".
    return segment == ".." || equals_ignoring_case(segment, ".%2e") ||
           equals_ignoring_case(segment, "%2e.") || equals_ignoring_case(segment, "%2e%2e");
}

bool is_windows_drive_letter(std::string_view text) {
    // Both "C:" and "c|" qualify; the normalized form below accepts only ':'.
    return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
    return is_windows_drive_letter(text) && text[1] == ':';
}

std::string remove_tabs_and_newlines(std::string_view text) {
    // Removes these bytes anywhere in the input, not only at its ends.
    std::string out;
    out.reserve(text.size());
    std::ranges::copy_if(text, std::back_inserter(out),
                         [](char ch) { return ch != '\t' && ch != '\n' && ch != '\r'; });
    return out;
}

std::string_view trim_controls_and_spaces(std::string_view text) {
    auto const is_trimmed = [](char ch) {
        // Every C0 control byte and the space are trimmed, from both ends only.
        return static_cast<unsigned char>(ch) <= 0x20;
    };
    while (!text.empty() && is_trimmed(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_trimmed(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Whether a state run lets the machine go on or the state override has finished the job.
enum class Step { Next, Stop };

// The basic URL parser's state machine over bytes of valid UTF-8. Every non-ASCII byte lies in
// every percent-encode set, so byte-wise encoding equals the code-point-wise one.
class BasicParser {
public:
    // m_special comes from the record's scheme at construction, which matters to canonical_*
    // callers whose record already says "https".
    BasicParser(std::string_view input, UrlRecord& url, std::optional<State> state_override)
        : m_input(input), m_url(url), m_override(state_override),
          m_special(is_special_scheme(url.scheme)) {}

    // Each pass hands one byte to the current state, then ++m_pointer moves on, so a state that
    // decrements m_pointer makes the next state see the same byte again. The pass at m_pointer ==
    // size() hands over END and the loop ends after it; a state that steps back on END therefore
    // passes END on to its successor. For "a:" the states see 'a', ':', then END.
    Result<void> run(State start) {
        m_state = start;
        for (;; ++m_pointer) {
            auto const step = run_state(at(m_pointer));
            if (!step) {
                return std::unexpected(step.error());
            }
            if (*step == Step::Stop || m_pointer >= size()) {
                return {};
            }
        }
    }

private:
    std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(m_input.size()); }
    // Negative indexes also give END, since a step back at position 0 can briefly make m_pointer
    // -1.
    int at(std::ptrdiff_t index) const {
        return index >= 0 && index < size() ? static_cast<unsigned char>(m_input[index]) : END;
    }
    bool special() const { return m_special; }
    // Keeps the cached m_special in step with the scheme.
    void set_scheme(std::string scheme) {
        m_url.scheme = std::move(scheme);
        m_special = is_special_scheme(m_url.scheme);
    }
    bool overridden() const { return m_override.has_value(); }
    // A backslash ends the authority only for special schemes.
    bool ends_authority(int c) const {
        return c == END || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
    }

    Result<Step> run_state(int c) {
        switch (m_state) {
        case State::SchemeStart:
            return scheme_start(c);
        case State::Scheme:
            return scheme(c);
        case State::SpecialAuthoritySlashes:
            return special_authority_slashes(c);
        case State::SpecialAuthorityIgnoreSlashes:
            return special_authority_ignore_slashes(c);
        case State::PathOrAuthority:
            return path_or_authority(c);
        case State::Authority:
            return authority(c);
        case State::Host:
            return host(c);
        case State::Port:
            return port(c);
        case State::File:
            return file(c);
        case State::FileSlash:
            return file_slash(c);
        case State::FileHost:
            return file_host(c);
        case State::PathStart:
            return path_start(c);
        case State::Path:
            return path(c);
        case State::OpaquePath:
            return opaque_path(c);
        case State::Query:
            return query(c);
        case State::Fragment:
            return fragment(c);
        }
        // Reached only for a value outside the enumerators.
        return Step::Next;
    }

    // No base URL is supported, so input that does not begin with a letter, such as "/x", fails.
    Result<Step> scheme_start(int c) {
        if (!is_ascii_alpha(c)) {
            return make_error("relative URL without a base");
        }
        m_buffer += ascii_lower(c);
        m_state = State::Scheme;
        return Step::Next;
    }

    // Scheme bytes are lowercased as they arrive, so "HTTP:" gives "http"; reaching END without
    // ':' fails, as "abc" does.
    Result<Step> scheme(int c) {
        if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
            m_buffer += ascii_lower(c);
            return Step::Next;
        }
        if (c != ':') {
            return make_error("relative URL without a base");
        }
        set_scheme(std::exchange(m_buffer, {}));
        if (m_url.scheme == "file") {
            m_state = State::File;
        } else if (special()) {
            m_state = State::SpecialAuthoritySlashes;
        } else if (at(m_pointer + 1) == '/') {
            m_state = State::PathOrAuthority;
            ++m_pointer;
        } else {
            // Without a slash the rest is an opaque path, as in "mailto:x".
            m_url.opaque_path.emplace();
            m_state = State::OpaquePath;
        }
        return Step::Next;
    }

    Result<Step> special_authority_slashes(int c) {
        m_state = State::SpecialAuthorityIgnoreSlashes;
        // Two slashes are consumed at once; otherwise the step back lets the next state see the
        // byte, so "http:x" and "http:/x" are still accepted.
        if (c == '/' && at(m_pointer + 1) == '/') {
            ++m_pointer;
        } else {
            --m_pointer;
        }
        return Step::Next;
    }

    Result<Step> special_authority_ignore_slashes(int c) {
        // Any run of '/' and '\' is skipped here.
        if (c != '/' && c != '\\') {
            m_state = State::Authority;
            --m_pointer;
        }
        return Step::Next;
    }

    Result<Step> path_or_authority(int c) {
        if (c == '/') {
            m_state = State::Authority;
        } else {
            m_state = State::Path;
            --m_pointer;
        }
        return Step::Next;
    }

    Result<Step> authority(int c) {
        // Every '@' closes a piece of user information. From the second '@' on, "%40" is put in
        // front of the bytes collected since the last one, so the earlier '@' stays part of the
        // credentials.
        if (c == '@') {
            if (m_at_sign_seen) {
                m_buffer.insert(0, "%40");
            }
            m_at_sign_seen = true;
            take_credentials();
            return Step::Next;
        }
        if (ends_authority(c)) {
            if (m_at_sign_seen && m_buffer.empty()) {
                return make_error("empty host");
            }
            m_pointer -= static_cast<std::ptrdiff_t>(m_buffer.size()) + 1;
            m_buffer.clear();
            m_state = State::Host;
            return Step::Next;
        }
        m_buffer += static_cast<char>(c);
        return Step::Next;
    }

    // The first ":" of the user information separates the username from the password.
    void take_credentials() {
        // m_password_token_seen outlives this call, so after the first ':' every later byte, ':'
        // included, goes to the password.
        for (char const ch : m_buffer) {
            if (ch == ':' && !m_password_token_seen) {
                m_password_token_seen = true;
                continue;
            }
            append_percent_encoded(m_password_token_seen ? m_url.password : m_url.username,
                                   std::string_view(&ch, 1), PercentEncodeSet::Userinfo);
        }
        m_buffer.clear();
    }

    Result<Step> host(int c) {
        // Brackets are tracked so the colons of an IPv6 literal such as "[::1]" are not taken for
        // the port separator.
        if (c == ':' && !m_inside_brackets) {
            if (m_buffer.empty()) {
                return make_error("empty host");
            }
            // canonical_hostname runs with this override, so a value carrying a port, such as
            // "example.com:80", fails.
            if (m_override == State::Host) {
                return make_error("invalid host character");
            }
            if (auto const parsed = set_host(); !parsed) {
                return std::unexpected(parsed.error());
            }
            m_state = State::Port;
            return Step::Next;
        }
        if (ends_authority(c)) {
            --m_pointer;
            // Only special schemes need a non-empty host here.
            if (special() && m_buffer.empty()) {
                return make_error("empty host");
            }
            if (auto const parsed = set_host(); !parsed) {
                return std::unexpected(parsed.error());
            }
            m_state = State::PathStart;
            // With an override the parser stops once the host is set.
            return overridden() ? Step::Stop : Step::Next;
        }
        if (c == '[') {
            m_inside_brackets = true;
        } else if (c == ']') {
            m_inside_brackets = false;
        }
        m_buffer += static_cast<char>(c);
        return Step::Next;
    }

    Result<void> set_host() {
        // The host is parsed by special or opaque rules according to the scheme.
        auto parsed = parse_host(m_buffer, special() ? HostKind::Special : HostKind::Opaque);
        if (!parsed) {
            return std::unexpected(parsed.error());
        }
        m_url.host = std::move(*parsed);
        m_buffer.clear();
        return {};
    }

    Result<Step> port(int c) {
        if (is_ascii_digit(c)) {
            m_buffer += static_cast<char>(c);
            return Step::Next;
        }
        if (!ends_authority(c) && !overridden()) {
            return make_error("invalid port number");
        }
        if (!m_buffer.empty()) {
            unsigned long value = 0;
            for (char const digit : m_buffer) {
                // Clamping at 65536 keeps the value from overflowing while any port above 65535
                // still fails, however many digits it has; "080" gives 80.
                value = std::min(value * 10 + static_cast<unsigned long>(digit - '0'), 65536UL);
            }
            if (value > 65535) {
                return make_error("invalid port number");
            }
            auto const number = static_cast<std::uint16_t>(value);
            m_url.port =
                number == default_port(m_url.scheme) ? std::nullopt : std::optional{number};
            m_buffer.clear();
            // With an override, a number ends the run at the first non-digit:
            // canonical_port("8080abc") gives "8080".
            if (overridden()) {
                return Step::Stop;
            }
        }
        if (overridden()) {
            return make_error("invalid port number");
        }
        m_state = State::PathStart;
        // Steps back so PathStart sees the terminator.
        --m_pointer;
        return Step::Next;
    }

    Result<Step> file(int c) {
        set_scheme("file");
        m_url.host = "";
        if (c == '/' || c == '\\') {
            m_state = State::FileSlash;
        } else {
            m_state = State::Path;
            --m_pointer;
        }
        return Step::Next;
    }

    Result<Step> file_slash(int c) {
        if (c == '/' || c == '\\') {
            m_state = State::FileHost;
        } else {
            m_state = State::Path;
            --m_pointer;
        }
        return Step::Next;
    }

    Result<Step> file_host(int c) {
        if (c != END && c != '/' && c != '\\' && c != '?' && c != '#') {
            m_buffer += static_cast<char>(c);
            return Step::Next;
        }
        --m_pointer;
        // "file://C:/" names a drive, not a host: the buffer goes on as the first segment.
        if (is_windows_drive_letter(m_buffer)) {
            m_state = State::Path;
            return Step::Next;
        }
        if (m_buffer.empty()) {
            m_url.host = "";
        } else {
            if (auto const parsed = set_host(); !parsed) {
                return std::unexpected(parsed.error());
            }
            // "localhost" is stored as the empty host.
            if (m_url.host == "localhost") {
                m_url.host = "";
            }
        }
        m_state = State::PathStart;
        return Step::Next;
    }

    Result<Step> path_start(int c) {
        if (special()) {
            m_state = State::Path;
            // For special schemes a leading '/' or '\' is consumed as the path's first separator;
            // anything else is stepped back for Path.
            if (c != '/' && c != '\\') {
                --m_pointer;
            }
        } else if (!overridden() && c == '?') {
            m_url.query.emplace();
            m_state = State::Query;
        } else if (!overridden() && c == '#') {
            m_url.fragment.emplace();
            m_state = State::Fragment;
        } else if (c != END) {
            m_state = State::Path;
            if (c != '/') {
                --m_pointer;
            }
        }
        return Step::Next;
    }

    Result<Step> path(int c) {
        bool const slash = c == '/' || (special() && c == '\\');
        // Under an override '?' and '#' stay in the path, which canonical_pathname relies on.
        if (c != END && !slash && (overridden() || (c != '?' && c != '#'))) {
            append_percent_encoded(m_buffer, std::string_view(m_input).substr(m_pointer, 1),
                                   PercentEncodeSet::Path);
            return Step::Next;
        }
        // A segment ends at a slash, END, '?' or '#'.
        end_segment(slash);
        if (c == '?') {
            m_url.query.emplace();
            m_state = State::Query;
        } else if (c == '#') {
            m_url.fragment.emplace();
            m_state = State::Fragment;
        }
        return Step::Next;
    }

    void end_segment(bool slash) {
        // Dot segments are resolved as they are read: "/a/b/.." pops "b" and, as no slash follows,
        // adds an empty segment, giving "/a/"; "/a/./b" gives "/a/b".
        if (is_double_dot_segment(m_buffer)) {
            shorten_path();
            if (!slash) {
                m_url.path.emplace_back();
            }
        } else if (is_single_dot_segment(m_buffer)) {
            if (!slash) {
                m_url.path.emplace_back();
            }
        } else {
            // Only the first segment of a file path is normalized, so "C|" becomes "C:".
            if (m_url.scheme == "file" && m_url.path.empty() && is_windows_drive_letter(m_buffer)) {
                m_buffer[1] = ':';
            }
            m_url.path.push_back(std::move(m_buffer));
        }
        m_buffer.clear();
    }

    // A file URL's drive letter is its root: ".." never climbs above it.
    void shorten_path() {
        if (m_url.scheme == "file" && m_url.path.size() == 1 &&
            is_normalized_windows_drive_letter(m_url.path.front())) {
            return;
        }
        if (!m_url.path.empty()) {
            m_url.path.pop_back();
        }
    }

    Result<Step> opaque_path(int c) {
        std::string& path = *m_url.opaque_path;
        if (c == '?') {
            m_url.query.emplace();
            m_state = State::Query;
        } else if (c == '#') {
            m_url.fragment.emplace();
            m_state = State::Fragment;
        } else if (c == ' ') {
            // A space just before '?' or '#' is written as "%20" and any other space stays
            // literal, so "data:a ?x" keeps "a%20".
            int const next = at(m_pointer + 1);
            path += next == '?' || next == '#' ? "%20" : " ";
        } else if (c != END) {
            append_percent_encoded(path, std::string_view(m_input).substr(m_pointer, 1),
                                   PercentEncodeSet::C0Control);
        }
        return Step::Next;
    }

    Result<Step> query(int c) {
        // The query is collected whole and percent-encoded once at its end, with a set chosen by
        // the scheme; under an override '#' is just another query byte.
        if (c == END || (!overridden() && c == '#')) {
            append_percent_encoded(*m_url.query, m_buffer,
                                   special() ? PercentEncodeSet::SpecialQuery
                                             : PercentEncodeSet::Query);
            m_buffer.clear();
            if (c == '#') {
                m_url.fragment.emplace();
                m_state = State::Fragment;
            }
        } else {
            m_buffer += static_cast<char>(c);
        }
        return Step::Next;
    }

    Result<Step> fragment(int c) {
        // Fragment bytes are encoded one at a time as they arrive.
        if (c != END) {
            append_percent_encoded(*m_url.fragment, std::string_view(m_input).substr(m_pointer, 1),
                                   PercentEncodeSet::Fragment);
        }
        return Step::Next;
    }

    // This is a view, so the caller's cleaned input must outlive the parser.
    std::string_view m_input;
    UrlRecord& m_url;
    std::optional<State> m_override;
    State m_state = State::SchemeStart;
    std::ptrdiff_t m_pointer = 0;
    // Holds what the current state is collecting: scheme, user information, host, port digits, a
    // path segment or the query.
    std::string m_buffer;
    // This flag and m_password_token_seen are never reset during a run.
    bool m_at_sign_seen = false;
    bool m_inside_brackets = false;
    bool m_password_token_seen = false;
    // Cached: the path states ask for every byte.
    bool m_special;
};

// Each segment is preceded by '/': [""] gives "/", ["a", ""] gives "/a/" and no segments give "".
std::string serialize_path(UrlRecord const& url) {
    if (url.opaque_path) {
        return *url.opaque_path;
    }
    std::string out;
    for (std::string const& segment : url.path) {
        out += '/';
        out += segment;
    }
    return out;
}

std::string serialize(UrlRecord const& url) {
    std::string out = url.scheme + ":";
    if (url.host) {
        out += "//";
        // User information is written only if either part is non-empty, and ':' only with a
        // password.
        if (!url.username.empty() || !url.password.empty()) {
            out += url.username;
            if (!url.password.empty()) {
                out += ":" + url.password;
            }
            out += '@';
        }
        out += *url.host;
        if (url.port) {
            out += ":" + std::to_string(*url.port);
        }
    } else if (!url.opaque_path && url.path.size() > 1 && url.path.front().empty()) {
        // Keeps "scheme:/.//x" from reading back as a URL with the host "x".
        out += "/.";
    }
    out += serialize_path(url);
    if (url.query) {
        out += "?" + *url.query;
    }
    if (url.fragment) {
        out += "#" + *url.fragment;
    }
    return out;
}

// An "https" record, so the Host, Port and Path states apply the special rules; canonical_pathname
// clears its one empty segment.
UrlRecord dummy_url() {
    UrlRecord url;
    url.scheme = "https";
    url.host = "dummy.invalid";
    url.path = {""};
    return url;
}

// Runs the machine from one state over a dummy URL prepared by the caller.
Result<void> run_from(State state, std::string_view value, UrlRecord& url) {
    // Unlike Url::parse, this neither checks the length nor trims controls and spaces.
    std::string const input = remove_tabs_and_newlines(platform::to_valid_utf8(value));
    return BasicParser(input, url, state).run(state);
}

} // namespace

Result<Url> Url::parse(std::string_view text) {
    // The length is checked on the raw text, before any cleaning.
    if (text.size() > MAX_URL_LENGTH) {
        return make_error("URL is too long");
    }
    std::string const input =
        remove_tabs_and_newlines(trim_controls_and_spaces(platform::to_valid_utf8(text)));
    UrlRecord record;
    if (auto const parsed = BasicParser(input, record, std::nullopt).run(State::SchemeStart);
        !parsed) {
        return std::unexpected(parsed.error());
    }
    Url url;
    // href and path are serialised before the fields are moved out of the record.
    url.m_href = serialize(record);
    url.m_path = serialize_path(record);
    url.m_scheme = std::move(record.scheme);
    url.m_username = std::move(record.username);
    url.m_password = std::move(record.password);
    // An absent host and an empty one both become "" here.
    url.m_host = record.host.value_or("");
    url.m_port = record.port;
    url.m_query = std::move(record.query);
    url.m_fragment = std::move(record.fragment);
    return url;
}

bool is_special_scheme(std::string_view scheme) {
    return find_special_scheme(scheme) != nullptr;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    auto const* const special = find_special_scheme(scheme);
    return special ? special->default_port : std::nullopt;
}

Result<std::string> canonical_protocol(std::string_view value) {
    if (value.empty()) {
        return std::string{};
    }
    auto const url = Url::parse(std::string(value) + "://dummy.invalid/");
    if (!url) {
        return std::unexpected(url.error());
    }
    return url->scheme();
}

Result<std::string> canonical_username(std::string_view value) {
    std::string out;
    // This never returns an error; an empty value gives "".
    append_percent_encoded(out, value, PercentEncodeSet::Userinfo);
    return out;
}

Result<std::string> canonical_password(std::string_view value) {
    // A password is encoded exactly as a username.
    return canonical_username(value);
}

namespace {

// Runs the parser from one state over a URL that `prepare` set up, then reads the component back.
template <typename Prepare, typename Read>
Result<std::string> canonical_component(std::string_view value, State state, Prepare prepare,
                                        Read read) {
    // An empty value gives "" without running the parser.
    if (value.empty()) {
        return std::string{};
    }
    UrlRecord url = dummy_url();
    prepare(url);
    if (auto const parsed = run_from(state, value, url); !parsed) {
        return std::unexpected(parsed.error());
    }
    return read(url);
}

void keep_as_is(UrlRecord&) {
}

} // namespace

Result<std::string> canonical_hostname(std::string_view value) {
    // Parsing stops at the first authority terminator, so "example.com/x" gives the host parsed
    // from "example.com".
    return canonical_component(value, State::Host, keep_as_is,
                               [](UrlRecord const& url) { return url.host.value_or(""); });
}

Result<std::string> canonical_port(std::string_view value) {
    // Because the dummy scheme is https, "443" gives "" and "80" gives "80".
    return canonical_component(value, State::Port, keep_as_is, [](UrlRecord const& url) {
        return url.port ? std::to_string(*url.port) : std::string{};
    });
}

Result<std::string> canonical_pathname(std::string_view value) {
    if (value.empty()) {
        return std::string{};
    }
    // A leading "/-" keeps a relative piece such as ".." from being read as a dot segment.
    bool const leading_slash = value.starts_with('/');
    // With the prefix, "a/b" becomes "/-a/b" and is serialised as "/-a/b"; cutting the first two
    // bytes gives "a/b".
    std::string const input = (leading_slash ? "" : "/-") + std::string(value);
    UrlRecord url = dummy_url();
    url.path.clear();
    if (auto const parsed = run_from(State::PathStart, input, url); !parsed) {
        return std::unexpected(parsed.error());
    }
    std::string path = serialize_path(url);
    // Dot segments can also pop the "-" itself ("x/../.."); nothing of the piece is left then.
    return leading_slash ? path : path.substr(std::min<std::size_t>(2, path.size()));
}

Result<std::string> canonical_opaque_pathname(std::string_view value) {
    // The opaque-path state does not consult the override, so a '?' still starts a query and is
    // cut off: "a?b" gives "a".
    return canonical_component(
        value, State::OpaquePath,
        [](UrlRecord& url) {
            url.path.clear();
            url.opaque_path.emplace();
        },
        [](UrlRecord const& url) { return *url.opaque_path; });
}

Result<std::string> canonical_search(std::string_view value) {
    // Under the Query override '#' stays in the search text instead of starting a fragment.
    return canonical_component(
        value, State::Query, [](UrlRecord& url) { url.query.emplace(); },
        [](UrlRecord const& url) { return *url.query; });
}

Result<std::string> canonical_hash(std::string_view value) {
    // The fragment starts empty, so the result holds only the encoded value.
    return canonical_component(
        value, State::Fragment, [](UrlRecord& url) { url.fragment.emplace(); },
        [](UrlRecord const& url) { return *url.fragment; });
}

} // namespace velmora::config

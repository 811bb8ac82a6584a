/*
 * Turns a URL's host text into its serialised form. Bracketed text goes through an IPv6 state
 * machine and is written back with the first longest zero run compressed. Opaque hosts are checked
 * for forbidden characters and percent-encoded. Any other host is percent-decoded, converted label
 * by label to lower-case ASCII or punycode, checked for forbidden domain characters, and reparsed
 * as a dotted-decimal IPv4 address when its last label looks numeric. Apart from Ipv6Parser, whose
 * cursor and pieces parse() never resets, the helpers hold no state.
 */
#include "config/url_host.h"

#include "config/punycode.h"
#include "config/url_percent.h"
#include "platform/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

namespace velmora::config {

namespace {

// Returned by at() past the end of the input; it cannot clash with a byte, which reads as 0 to
// 255.
constexpr int END = -1;
// Larger than any valid IPv4 part, so that longer digit strings cannot overflow.
constexpr std::uint64_t IPV4_NUMBER_CAP = std::uint64_t{1} << 40;

using Ipv6Address = std::array<std::uint16_t, 8>;

bool is_ascii_digit(int c) {
    return c >= '0' && c <= '9';
}

// The explicit length of 17 keeps the leading NUL inside the view; built from the literal alone,
// the view would stop at that NUL and be empty.
bool is_forbidden_host_code_point(unsigned char c) {
    static constexpr std::string_view FORBIDDEN{"\0\t\n\r #/:<>?@[\\]^|", 17};
    return FORBIDDEN.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_forbidden_domain_code_point(unsigned char c) {
    // Domains also forbid every C0 control, '%' and DEL, on top of the host set.
    return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// Always returns at least one part, so callers may call back(): "" gives {""}, "a..b" gives {"a",
// "", "b"}, and a trailing separator gives a trailing empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t const end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// --- IPv6 -------------------------------------------------------------------------------------

class Ipv6Parser {
public:
    explicit Ipv6Parser(std::string_view input) : m_input(input) {}

    // For "::1", the leading "::" moves the pointer to 2 and sets piece index and compress to 1.
    // The piece "1" lands in address[1], and finish() moves it to address[7].
    std::optional<Ipv6Address> parse() {
        if (c() == ':') {
            if (at(m_pointer + 1) != ':') {
                return std::nullopt;
            }
            m_pointer += 2;
            m_compress = ++m_piece_index;
        }
        while (c() != END) {
            // A ninth piece is rejected.
            if (m_piece_index == 8) {
                return std::nullopt;
            }
            if (c() == ':') {
                // A second "::" is rejected.
                if (m_compress) {
                    return std::nullopt;
                }
                ++m_pointer;
                m_compress = ++m_piece_index;
                continue;
            }
            auto const piece = parse_piece();
            if (!piece) {
                return std::nullopt;
            }
            // The IPv4 tail consumes the rest of the input, so nothing can follow it.
            if (*piece == PieceEnd::Ipv4) {
                break;
            }
        }
        return finish();
    }

private:
    enum class PieceEnd { Hex, Ipv4 };

    int at(std::size_t index) const {
        return index < m_input.size() ? static_cast<unsigned char>(m_input[index]) : END;
    }
    int c() const { return at(m_pointer); }

    // Reads at most four hex digits. A fifth digit leaves c() at neither ':' nor END, so it fails.
    // A ':' that ends the input, as in "1:", also fails.
    std::optional<PieceEnd> parse_piece() {
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && hex_digit_value(c()) >= 0) {
            value = value * 0x10 + static_cast<unsigned>(hex_digit_value(c()));
            ++m_pointer;
            ++length;
        }
        if (c() == '.') {
            // An embedded IPv4 address needs two free pieces, so it cannot start past piece 6.
            if (length == 0 || m_piece_index > 6) {
                return std::nullopt;
            }
            // The digits just read as hex are the first decimal number of the tail, so the pointer
            // rewinds over them.
            m_pointer -= length;
            return parse_ipv4_tail() ? std::optional{PieceEnd::Ipv4} : std::nullopt;
        }
        if (c() == ':') {
            ++m_pointer;
            if (c() == END) {
                return std::nullopt;
            }
        } else if (c() != END) {
            return std::nullopt;
        }
        m_address[m_piece_index++] = static_cast<std::uint16_t>(value);
        return PieceEnd::Hex;
    }

    // An embedded dotted IPv4 address fills the last two pieces.
    bool parse_ipv4_tail() {
        int numbers_seen = 0;
        while (c() != END) {
            if (numbers_seen > 0) {
                if (c() != '.' || numbers_seen >= 4) {
                    return false;
                }
                ++m_pointer;
            }
            if (!is_ascii_digit(c())) {
                return false;
            }
            std::optional<unsigned> ipv4_piece;
            while (is_ascii_digit(c())) {
                auto const number = static_cast<unsigned>(c() - '0');
                if (!ipv4_piece) {
                    ipv4_piece = number;
                } else if (*ipv4_piece == 0) {
                    return false;
                } else {
                    ipv4_piece = *ipv4_piece * 10 + number;
                }
                if (*ipv4_piece > 255) {
                    return false;
                }
                ++m_pointer;
            }
            // This shift-and-add works because the piece still holds zero from the array's zero
            // initialisation.
            m_address[m_piece_index] =
                static_cast<std::uint16_t>(m_address[m_piece_index] * 0x100 + *ipv4_piece);
            ++numbers_seen;
            if (numbers_seen == 2 || numbers_seen == 4) {
                ++m_piece_index;
            }
        }
        return numbers_seen == 4;
    }

    // Without "::" there must be exactly eight pieces. With it, the pieces written after the
    // compress point are swapped to the end. For "1::2" the pieces are [1,2,0,…], compress is 1
    // and there is one swap, giving [1,0,0,0,0,0,0,2].
    std::optional<Ipv6Address> finish() {
        if (!m_compress) {
            return m_piece_index == 8 ? std::optional{m_address} : std::nullopt;
        }
        std::size_t swaps = m_piece_index - *m_compress;
        for (std::size_t index = 7; index != 0 && swaps > 0; --index, --swaps) {
            std::swap(m_address[index], m_address[*m_compress + swaps - 1]);
        }
        return m_address;
    }

    std::string_view m_input;
    std::size_t m_pointer = 0;
    std::size_t m_piece_index = 0;
    // Piece index where the "::" zero run starts; empty until a "::" is seen.
    std::optional<std::size_t> m_compress;
    Ipv6Address m_address{};
};

// The first longest run of two or more zero pieces is written as "::".
std::optional<std::size_t> compressed_run_start(Ipv6Address const& address) {
    // Starting best_length at 1 keeps a single zero from being compressed. The strict ">" keeps
    // the first of several equally long runs.
    std::optional<std::size_t> best;
    std::size_t best_length = 1;
    for (std::size_t start = 0; start < address.size();) {
        std::size_t end = start;
        while (end < address.size() && address[end] == 0) {
            ++end;
        }
        if (end - start > best_length) {
            best = start;
            best_length = end - start;
        }
        start = end == start ? start + 1 : end;
    }
    return best;
}

// Pieces are written as lower-case hex without leading zeros. [0,0,0,0,0,0,0,1] traces to "[::1]":
// index 0 writes "::", indexes 1 to 6 are skipped as zeros, and index 7 writes "1" with no colon.
std::string serialize_ipv6(Ipv6Address const& address) {
    static constexpr std::string_view HEX = "0123456789abcdef";
    std::string out = "[";
    auto const compress = compressed_run_start(address);
    bool ignore_zero = false;
    for (std::size_t index = 0; index < address.size(); ++index) {
        if (ignore_zero && address[index] == 0) {
            continue;
        }
        ignore_zero = false;
        if (compress == index) {
            // Away from the start, the preceding piece has already written one ':'.
            out += index == 0 ? "::" : ":";
            ignore_zero = true;
            continue;
        }
        std::string piece;
        // The piece.empty() test makes a zero piece come out as "0".
        for (unsigned value = address[index]; value != 0 || piece.empty(); value >>= 4) {
            piece.insert(piece.begin(), HEX[value & 0x0F]);
        }
        out += piece;
        if (index != 7) {
            out += ':';
        }
    }
    return out + "]";
}

// --- IPv4 -------------------------------------------------------------------------------------

std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // A "0x" or "0X" prefix selects hex and a leading "0" selects octal. "0x" alone leaves no
    // digits and yields 0. Values are clamped at the cap, so a long digit string stays 2^40 and
    // later fails the range check.
    if (input.empty()) {
        return std::nullopt;
    }
    int radix = 10;
    if (input.size() >= 2 && (input.starts_with("0x") || input.starts_with("0X"))) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input.front() == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char const ch : input) {
        int const digit = hex_digit_value(static_cast<unsigned char>(ch));
        if (digit < 0 || digit >= radix) {
            return std::nullopt;
        }
        value = std::min(value * static_cast<std::uint64_t>(radix) + static_cast<unsigned>(digit),
                         IPV4_NUMBER_CAP);
    }
    return value;
}

// One trailing empty label is ignored. "." and "" give false. An all-digit label, or anything
// parse_ipv4_number accepts, gives true, so "foo.0x" counts as ending in a number.
bool ends_in_number(std::string_view domain) {
    auto parts = split(domain, '.');
    if (parts.back().empty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.pop_back();
    }
    std::string_view const last = parts.back();
    if (!last.empty() && std::ranges::all_of(last, [](char ch) { return is_ascii_digit(ch); })) {
        return true;
    }
    return parse_ipv4_number(last).has_value();
}

Result<std::string> parse_ipv4(std::string_view input) {
    auto parts = split(input, '.');
    // One trailing dot is allowed; an empty part anywhere else fails in parse_ipv4_number.
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return make_error("invalid IPv4 address");
    }
    std::vector<std::uint64_t> numbers;
    for (std::string_view const part : parts) {
        auto const number = parse_ipv4_number(part);
        if (!number) {
            return make_error("invalid IPv4 address");
        }
        numbers.push_back(*number);
    }
    std::uint64_t const last = numbers.back();
    numbers.pop_back();
    if (std::ranges::any_of(numbers, [](std::uint64_t n) { return n > 255; }) ||
        last >= (std::uint64_t{1} << (8 * (4 - numbers.size())))) {
        return make_error("invalid IPv4 address");
    }
    std::uint64_t address = last;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) {
            out += '.';
        }
    }
    return out;
}

// --- Domains ----------------------------------------------------------------------------------

bool is_ascii(std::string_view text) {
    return std::ranges::all_of(text, [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

bool starts_with_ace_prefix(std::string_view label) {
    return label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') &&
           (label[1] == 'n' || label[1] == 'N') && label[2] == '-' && label[3] == '-';
}

// Simple lower-case mapping for the listed ranges only. U+00D7 (multiplication sign) and U+03A2
// are excluded. U+0400 to U+040F map to U+0450 to U+045F, and U+0178 maps to U+00FF.
char32_t to_lower(char32_t c) {
    if (c >= 'A' && c <= 'Z') {
        return c + 0x20;
    }
    bool const latin1_upper = c >= 0xC0 && c <= 0xDE && c != 0xD7;
    bool const greek_upper = c >= 0x391 && c <= 0x3AB && c != 0x3A2;
    bool const cyrillic_upper = c >= 0x410 && c <= 0x42F;
    if (latin1_upper || greek_upper || cyrillic_upper) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    if (c == 0x178) {
        return 0xFF;
    }
    // Latin Extended-A pairs an upper-case letter with the lower-case one after it; U+0130 and
    // U+0149 have no simple partner.
    bool const even_pair = (c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177);
    bool const odd_pair = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if ((even_pair && c % 2 == 0) || (odd_pair && c % 2 == 1)) {
        return c + 1;
    }
    return c;
}

// Only called on ASCII text, so in effect only 'A' to 'Z' change.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        ch = static_cast<char>(to_lower(static_cast<unsigned char>(ch)));
    }
    return out;
}

// An ASCII label given as "xn--" must hold valid punycode of a non-ASCII label.
bool is_valid_ace_label(std::string_view label) {
    // Strips the "xn--" prefix. A label whose decode holds only ASCII is rejected, as is one that
    // fails to decode.
    auto const decoded = punycode_decode(label.substr(4));
    return decoded && std::ranges::any_of(*decoded, [](char32_t c) { return c >= 0x80; });
}

// An empty label stays empty. A label that is all ASCII after lower-casing is kept as is. Any
// other label is punycode-encoded and given the "xn--" prefix.
Result<std::string> label_to_ascii(std::u32string_view label) {
    std::u32string lowered;
    std::ranges::transform(label, std::back_inserter(lowered), to_lower);
    if (std::ranges::all_of(lowered, [](char32_t c) { return c < 0x80; })) {
        std::string ascii(lowered.begin(), lowered.end());
        if (starts_with_ace_prefix(ascii) && !is_valid_ace_label(ascii)) {
            return make_error("invalid punycode label");
        }
        return ascii;
    }
    auto const encoded = punycode_encode(lowered);
    if (!encoded) {
        return make_error("invalid domain name");
    }
    return "xn--" + *encoded;
}

Result<std::string> labels_to_ascii(std::string_view domain) {
    std::u32string const code_points = platform::decode_utf8(domain);
    // Any U+FFFD in the decoded text rejects the whole domain.
    if (code_points.find(U'\uFFFD') != std::u32string::npos) {
        return make_error("invalid domain character");
    }
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t const end = code_points.find(U'.', start);
        // With no further dot, the length passed is npos, so the last label takes the rest of the
        // text.
        auto const label =
            label_to_ascii(std::u32string_view(code_points)
                               .substr(start, end == std::u32string::npos ? end : end - start));
        if (!label) {
            return label;
        }
        out += *label;
        if (end == std::u32string::npos) {
            return out;
        }
        out += '.';
        start = end + 1;
    }
}

Result<std::string> domain_to_ascii(std::string_view domain) {
    // ASCII domains without "xn--" labels only need lower-casing, as "Example.COM" becomes
    // "example.com". All others go through per-label conversion.
    bool const plain =
        is_ascii(domain) && std::ranges::none_of(split(domain, '.'), starts_with_ace_prefix);
    auto result = plain ? Result<std::string>{ascii_lower(domain)} : labels_to_ascii(domain);
    // The forbidden-character check runs after either path; an error result passes through
    // unchanged.
    if (result && std::ranges::any_of(*result, [](char ch) {
            return is_forbidden_domain_code_point(static_cast<unsigned char>(ch));
        })) {
        return make_error("invalid domain character");
    }
    return result;
}

Result<std::string> parse_opaque_host(std::string_view input) {
    // '%' is not a forbidden host character, so existing escapes survive. Only C0 controls and
    // bytes above ASCII are then percent-encoded.
    if (std::ranges::any_of(input, [](char ch) {
            return is_forbidden_host_code_point(static_cast<unsigned char>(ch));
        })) {
        return make_error("invalid host character");
    }
    std::string out;
    append_percent_encoded(out, input, PercentEncodeSet::C0Control);
    return out;
}

} // namespace

Result<std::string> parse_host(std::string_view input, HostKind kind) {
    // Brackets are honoured for either host kind. "[" alone fails here, and "[]" fails in finish()
    // with zero pieces.
    if (input.starts_with('[')) {
        if (input.size() < 2 || !input.ends_with(']')) {
            return make_error("invalid IPv6 address");
        }
        auto const address = Ipv6Parser(input.substr(1, input.size() - 2)).parse();
        if (!address) {
            return make_error("invalid IPv6 address");
        }
        return serialize_ipv6(*address);
    }
    // Opaque hosts skip percent-decoding and domain conversion.
    if (kind == HostKind::Opaque) {
        return parse_opaque_host(input);
    }
    auto ascii = domain_to_ascii(percent_decode(input));
    if (ascii && ends_in_number(*ascii)) {
        return parse_ipv4(*ascii);
    }
    return ascii;
}

} // namespace velmora::config

/*
 * Converts one domain label between code points and Punycode text. Encoding copies the ASCII code
 * points and adds '-' after them if there were any. It then handles the remaining code points in
 * ascending order, writing for each the distance from the previous insertion as a variable-length
 * base-36 number; decoding reads the same numbers back and inserts each code point at its
 * position. Both sides move the bias through the shared threshold and adapt, so digit boundaries
 * agree in both directions, and every addition or multiplication is checked against MAX_VALUE
 * before it is made.
 */
#include "config/punycode.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace velmora::config {

namespace {

// Encoder and decoder must share these values, since threshold and adapt derive every digit
// boundary from them.
constexpr std::uint32_t BASE = 36;
constexpr std::uint32_t T_MIN = 1;
constexpr std::uint32_t T_MAX = 26;
constexpr std::uint32_t SKEW = 38;
constexpr std::uint32_t DAMP = 700;
constexpr std::uint32_t INITIAL_BIAS = 72;
constexpr std::uint32_t INITIAL_N = 128;
constexpr std::uint32_t MAX_VALUE = std::numeric_limits<std::uint32_t>::max();

// Computes the next bias from the last delta: the delta is damped by DAMP after the first code
// point and halved after that, then scaled by the count of code points, which callers always pass
// as at least 1. For "ü" the encoder calls adapt(124, 1, true): 124 / 700 = 0, so the bias becomes
// 0.
std::uint32_t adapt(std::uint32_t delta, std::uint32_t points, bool first_time) {
    delta = first_time ? delta / DAMP : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((BASE - T_MIN) * T_MAX) / 2) {
        delta /= BASE - T_MIN;
        k += BASE;
    }
    return k + (BASE - T_MIN + 1) * delta / (delta + SKEW);
}

// Clamps k - bias into [T_MIN, T_MAX]: with bias 72, k = 36 gives 1, k = 80 gives 8 and k = 108
// gives 26.
std::uint32_t threshold(std::uint32_t k, std::uint32_t bias) {
    if (k <= bias) {
        return T_MIN;
    }
    return k >= bias + T_MAX ? T_MAX : k - bias;
}

// Digits 0 to 25 become 'a' to 'z' and 26 to 35 become '0' to '9'; output is always lower case,
// while decode_digit also accepts upper case.
char encode_digit(std::uint32_t digit) {
    return static_cast<char>(digit < 26 ? 'a' + digit : '0' + (digit - 26));
}

std::optional<std::uint32_t> decode_digit(char ch) {
    if (ch >= '0' && ch <= '9') {
        return static_cast<std::uint32_t>(ch - '0' + 26);
    }
    if (ch >= 'a' && ch <= 'z') {
        return static_cast<std::uint32_t>(ch - 'a');
    }
    if (ch >= 'A' && ch <= 'Z') {
        return static_cast<std::uint32_t>(ch - 'A');
    }
    return std::nullopt;
}

bool is_scalar_value(std::uint32_t value) {
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// Writes one delta as a generalised variable-length integer.
void encode_delta(std::string& out, std::uint32_t delta, std::uint32_t bias) {
    // Every digit but the last is at least its threshold and the last is below it, which is how
    // the decoder finds the end. Delta 124 with bias 72 gives 't' (19), 'd' (3), then 'a' (0,
    // below 26).
    std::uint32_t q = delta;
    for (std::uint32_t k = BASE;; k += BASE) {
        std::uint32_t const t = threshold(k, bias);
        if (q < t) {
            break;
        }
        out.push_back(encode_digit(t + (q - t) % (BASE - t)));
        q = (q - t) / (BASE - t);
    }
    out.push_back(encode_digit(q));
}

} // namespace

std::optional<std::string> punycode_encode(std::u32string_view label) {
    std::string out;
    for (char32_t const c : label) {
        // Basic code points go first, in their original order.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        }
    }
    auto const basic_count = static_cast<std::uint32_t>(out.size());
    // The separator is written only when there is a basic part, so a label with no ASCII has no
    // '-' at all.
    if (basic_count > 0) {
        out.push_back('-');
    }
    std::uint32_t n = INITIAL_N;
    std::uint32_t delta = 0;
    std::uint32_t bias = INITIAL_BIAS;
    std::uint32_t handled = basic_count;
    while (handled < label.size()) {
        // m becomes the smallest code point not yet handled; every copy of it is handled in the
        // same pass below.
        std::uint32_t m = MAX_VALUE;
        for (char32_t const c : label) {
            if (c >= n) {
                m = std::min<std::uint32_t>(m, c);
            }
        }
        // Overflow is checked before multiplying, so a product that would wrap is never formed.
        if (m - n > (MAX_VALUE - delta) / (handled + 1)) {
            return std::nullopt;
        }
        // Each step of raising n from its old value to m passes over handled + 1 insertion
        // positions.
        delta += (m - n) * (handled + 1);
        n = m;
        for (char32_t const c : label) {
            // Each smaller code point already present shifts the insertion position by one;
            // wrapping to zero means overflow.
            if (c < n && ++delta == 0) {
                return std::nullopt;
            }
            if (c == n) {
                encode_delta(out, delta, bias);
                bias = adapt(delta, handled + 1, handled == basic_count);
                delta = 0;
                ++handled;
            }
        }
        // Moves past m so the next pass looks only at larger code points.
        ++delta;
        ++n;
    }
    return out;
}

std::optional<std::u32string> punycode_decode(std::string_view encoded) {
    std::u32string out;
    // Only the last '-' separates, so hyphens inside the basic part are kept; with no '-', the
    // whole text is digits.
    std::size_t const last_hyphen = encoded.rfind('-');
    std::size_t position = 0;
    if (last_hyphen != std::string_view::npos) {
        for (char const ch : encoded.substr(0, last_hyphen)) {
            if (static_cast<unsigned char>(ch) >= 0x80) {
                return std::nullopt;
            }
            out.push_back(static_cast<char32_t>(ch));
        }
        position = last_hyphen + 1;
    }
    std::uint32_t n = INITIAL_N;
    std::uint32_t i = 0;
    std::uint32_t bias = INITIAL_BIAS;
    // i carries over between numbers: it encodes both how far n advances and the insertion
    // position.
    while (position < encoded.size()) {
        std::uint32_t const old_i = i;
        std::uint32_t w = 1;
        for (std::uint32_t k = BASE;; k += BASE) {
            // Running out of input in the middle of a number fails.
            if (position >= encoded.size()) {
                return std::nullopt;
            }
            auto const digit = decode_digit(encoded[position++]);
            if (!digit || *digit > (MAX_VALUE - i) / w) {
                return std::nullopt;
            }
            i += *digit * w;
            std::uint32_t const t = threshold(k, bias);
            if (*digit < t) {
                break;
            }
            if (w > MAX_VALUE / (BASE - t)) {
                return std::nullopt;
            }
            w *= BASE - t;
        }
        // The new code point can go in any of out.size() + 1 positions.
        auto const length = static_cast<std::uint32_t>(out.size() + 1);
        bias = adapt(i - old_i, length, old_i == 0);
        if (i / length > MAX_VALUE - n) {
            return std::nullopt;
        }
        // Tracing "tda": digits 19, 3 and 0 give i = 19 + 3 * 35 = 124, so n = 128 + 124 = 252 (ü)
        // at position 0.
        n += i / length;
        i %= length;
        if (!is_scalar_value(n)) {
            return std::nullopt;
        }
        // ++i makes the next decoded code point count from just after this one.
        out.insert(out.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return out;
}

} // namespace velmora::config

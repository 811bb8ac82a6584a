/*
 * Parses a strict semantic-version text into a SemanticVersion. parse first cuts the text at the
 * first '+' and then at the first '-' into core, pre-release and build parts, checking none of
 * them yet. The core must then be exactly three dot-separated decimal numbers, and each part that
 * is present must be a dot-separated list of non-empty identifiers. The two identifier parts
 * differ only in leading zeros, which pre-release refuses and build metadata allows. The first
 * error met is returned, worded after the part that failed.
 */
#include "config/semver.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace velmora::config {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    // Identifier characters are ASCII letters, digits and '-'; anything else, including non-ASCII
    // bytes, is refused.
    return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// An empty text counts as all digits, so callers check emptiness first.
bool all_digits(std::string_view text) {
    return std::ranges::all_of(text, is_digit);
}

// "" gives one empty part and "a." gives "a" and "", so every empty identifier is seen.
std::vector<std::string_view> split_at_dots(std::string_view text) {
    // For example "rc.1" gives "rc" and "1".
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (auto dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', start)) {
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

Result<std::uint64_t> parse_number(std::string_view text, std::string_view what) {
    std::string const name(what);
    if (text.empty()) {
        return make_error("empty " + name + " version number");
    }
    if (!all_digits(text)) {
        return make_error("invalid character in " + name + " version number");
    }
    // "0" passes, "01" does not.
    if (text.size() > 1 && text.front() == '0') {
        return make_error("leading zero in " + name + " version number");
    }
    std::uint64_t value = 0;
    // Every byte is a digit by now, so from_chars can only fail by overflow, for example on
    // "18446744073709551616".
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{}) {
        return make_error(name + " version number is too large");
    }
    return value;
}

enum class NumericRule { NoLeadingZero, AnyDigits };

Result<std::vector<std::string>> parse_identifiers(std::string_view text, std::string_view what,
                                                   NumericRule rule) {
    std::string const name(what);
    std::vector<std::string> identifiers;
    for (auto const part : split_at_dots(text)) {
        if (part.empty()) {
            return make_error("empty identifier in " + name);
        }
        if (!std::ranges::all_of(part, is_identifier_char)) {
            return make_error("invalid character in " + name);
        }
        // Only purely numeric identifiers are checked: "01" is refused in a pre-release, while
        // "01a" passes, and so do any digits in build metadata.
        if (rule == NumericRule::NoLeadingZero && part.size() > 1 && part.front() == '0' &&
            all_digits(part)) {
            return make_error("leading zero in numeric " + name + " identifier");
        }
        identifiers.emplace_back(part);
    }
    return identifiers;
}

// The three parts of a version text, split before any of them is checked.
struct Parts {
    std::string_view core;
    std::optional<std::string_view> pre_release;
    std::optional<std::string_view> build_metadata;
};

Parts split_parts(std::string_view text) {
    Parts parts;
    // '+' cannot occur before the build metadata and '-' cannot occur in the core, so the first
    // of each marks where its part begins.
    if (auto const plus = text.find('+'); plus != std::string_view::npos) {
        // For "1.0.0-rc.1+build-5" this takes "build-5" first, so its '-' is never taken for the
        // pre-release marker; "rc.1" and the core "1.0.0" follow.
        parts.build_metadata = text.substr(plus + 1);
        text = text.substr(0, plus);
    }
    if (auto const minus = text.find('-'); minus != std::string_view::npos) {
        parts.pre_release = text.substr(minus + 1);
        text = text.substr(0, minus);
    }
    parts.core = text;
    return parts;
}

Result<void> parse_core(std::string_view text, SemanticVersion& version) {
    auto const numbers = split_at_dots(text);
    if (numbers.size() != 3) {
        return make_error("expected MAJOR.MINOR.PATCH");
    }
    // Pointing at the three fields lets one loop fill them and name the failing one in its error.
    std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
    std::string_view const names[] = {"major", "minor", "patch"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto number = parse_number(numbers[i], names[i]);
        if (!number) {
            return std::unexpected(number.error());
        }
        *fields[i] = *number;
    }
    return {};
}

} // namespace

Result<SemanticVersion> SemanticVersion::parse(std::string_view text) {
    // Without this check, the empty text would fail later with the less direct MAJOR.MINOR.PATCH
    // error.
    if (text.empty()) {
        return make_error("empty version text");
    }
    auto const parts = split_parts(text);
    SemanticVersion version;
    if (auto core = parse_core(parts.core, version); !core) {
        return std::unexpected(core.error());
    }
    // A marker with nothing after it, as in "1.0.0-", yields one empty identifier and fails, so an
    // empty vector always means the part was absent.
    if (parts.pre_release) {
        auto pre = parse_identifiers(*parts.pre_release, "pre-release", NumericRule::NoLeadingZero);
        if (!pre) {
            return std::unexpected(pre.error());
        }
        version.pre_release = std::move(*pre);
    }
    if (parts.build_metadata) {
        auto build =
            parse_identifiers(*parts.build_metadata, "build metadata", NumericRule::AnyDigits);
        if (!build) {
            return std::unexpected(build.error());
        }
        version.build_metadata = std::move(*build);
    }
    return version;
}

} // namespace velmora::config

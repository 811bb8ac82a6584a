/*
 * Checks SemanticVersion::parse against tables of input texts. Well-formed texts must yield the
 * expected major, minor and patch numbers plus pre-release and build identifier lists. Malformed
 * texts must fail, and selected failures must carry an exact message naming the faulty part.
 */
#include "config/semver.h"

#include <gtest/gtest.h>

namespace velmora::config {
namespace {

using Identifiers = std::vector<std::string>;

// Pairs a text with the version it must parse to; the last two fields are the pre-release and
// build identifiers, both empty when absent.
struct GoodCase {
    std::string_view text;
    SemanticVersion expected;
};

TEST(SemanticVersion, ParsesWellFormedVersions) {
    // The fourth case is the largest 64-bit unsigned value, so a number at that limit still
    // parses; build identifiers such as 001 may keep leading zeros, while numeric pre-release
    // identifiers may not.
    GoodCase const cases[] = {
        {"0.1.0", {0, 1, 0, {}, {}}},
        {"0.0.0", {0, 0, 0, {}, {}}},
        {"10.20.30", {10, 20, 30, {}, {}}},
        {"18446744073709551615.0.1", {18446744073709551615u, 0, 1, {}, {}}},
        {"1.0.0-alpha", {1, 0, 0, Identifiers{"alpha"}, {}}},
        {"1.0.0-alpha.1", {1, 0, 0, Identifiers{"alpha", "1"}, {}}},
        {"1.0.0-0.3.7", {1, 0, 0, Identifiers{"0", "3", "7"}, {}}},
        {"1.0.0-0a.x-y--z", {1, 0, 0, Identifiers{"0a", "x-y--z"}, {}}},
        {"1.0.0+001.sha-5114f85", {1, 0, 0, {}, Identifiers{"001", "sha-5114f85"}}},
        {"1.0.0-beta-2+exp.sha", {1, 0, 0, Identifiers{"beta-2"}, Identifiers{"exp", "sha"}}},
    };
    for (auto const& [text, expected] : cases) {
        auto const version = SemanticVersion::parse(text);
        // ASSERT ends the test on the first failure, so *version below is never read from an
        // error.
        ASSERT_TRUE(version.has_value()) << text << ": " << version.error().message;
        EXPECT_EQ(*version, expected) << text;
    }
}

TEST(SemanticVersion, RefusesMalformedVersions) {
    // Covers missing or extra parts, leading zeros, signs, surrounding spaces, numbers past the
    // 64-bit limit, empty identifiers, characters other than letters, digits and hyphen, and a
    // second plus sign.
    std::string_view const cases[] = {
        "",
        "1.0",
        "1",
        "1.0.0.0",
        "1..0",
        ".1.0",
        "01.1.0",
        "1.01.0",
        "1.1.00",
        "v1.0.0",
        " 1.0.0",
        "1.0.0 ",
        "1.a.0",
        "-1.0.0",
        "1.-1.0",
        "18446744073709551616.0.0",
        "0.0.99999999999999999999",
        "1.0.0-",
        "1.0.0+",
        "1.0.0-+build",
        "1.0.0-01",
        "1.0.0-alpha.00",
        "1.0.0-alpha..1",
        "1.0.0-alpha.",
        "1.0.0-al_pha",
        "1.0.0-\xc3\xa9",
        "1.0.0+build.",
        "1.0.0+a+b",
    };
    for (auto const text : cases) {
        EXPECT_FALSE(SemanticVersion::parse(text).has_value()) << '"' << text << '"';
    }
}

// Each message names where parsing failed: the major, minor or patch number, a pre-release
// identifier, or the build metadata.
TEST(SemanticVersion, ErrorsNameWhatIsWrong) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    Case const cases[] = {
        {"", "empty version text"},
        {"1.0", "expected MAJOR.MINOR.PATCH"},
        {"01.1.0", "leading zero in major version number"},
        {"1.2.x", "invalid character in patch version number"},
        {"1.18446744073709551616.0", "minor version number is too large"},
        {"1.0.0-", "empty identifier in pre-release"},
        {"1.0.0-007", "leading zero in numeric pre-release identifier"},
        {"1.0.0+b!", "invalid character in build metadata"},
    };
    for (auto const& [text, message] : cases) {
        auto const version = SemanticVersion::parse(text);
        ASSERT_FALSE(version.has_value()) << text;
        EXPECT_EQ(version.error().message, message) << text;
    }
}

} // namespace
} // namespace velmora::config

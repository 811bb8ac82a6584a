/*
 * Tests LabelPattern, which compiles a glob-like source into tokens and matches whole labels
 * character by character. The tests cover the tokens produced, case-sensitive whole-label
 * matching, the rules for ?, *, ** and bracket classes, and undecodable bytes. They also check
 * that many stars against a long miss still finish, and that compile errors report positions
 * counted in characters. compiled is the shared helper that turns a source into a pattern and
 * flags compile failures.
 */
#include "config/permission/label_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace velmora::config {
namespace {

// Reports the compile error message as a test failure, tagged with the source, when compile fails.
LabelPattern compiled(std::string_view source) {
    auto pattern = LabelPattern::compile(source);
    EXPECT_TRUE(pattern.has_value()) << source << ": " << pattern.error().message;
    return std::move(*pattern);
}

TEST(LabelPattern, MainIsFourLiteralsAndMatchesOnlyMain) {
    auto const pattern = compiled("main");
    // Each literal becomes one Char token holding its code point, with an empty range list.
    std::vector<LabelToken> const expected = {
        {LabelTokenKind::Char, U'm', {}},
        {LabelTokenKind::Char, U'a', {}},
        {LabelTokenKind::Char, U'i', {}},
        {LabelTokenKind::Char, U'n', {}},
    };
    EXPECT_EQ(pattern.tokens(), expected);
    EXPECT_FALSE(pattern.has_recursive_wildcard());
    EXPECT_EQ(pattern.source(), "main");
    EXPECT_TRUE(pattern.matches("main"));
    // No case folding, trimming or prefix match: only the exact four characters match.
    for (auto const label : {"Main", "MAIN", "mainx", "xmain", "mai", "", "main/", "ma in"}) {
        EXPECT_FALSE(pattern.matches(label)) << label;
    }
}

struct MatchCase {
    std::string_view pattern;
    std::string_view label;
    bool matches;
};

TEST(LabelPattern, MatchesWholeLabels) {
    MatchCase const cases[] = {
        {"?", "a", true},
        {"?", "", false},
        {"?", "ab", false},
        {"?", "é", true},
        {"?", "窗", true},
        {"m?in", "main", true},
        {"m?in", "mn", false},
        {"*", "", true},
        {"*", "any/thing\\at all", true},
        {"main*", "main", true},
        {"main*", "main-2", true},
        {"main*", "mai", false},
        {"*-window", "a-window", true},
        {"*-window", "a-windows", false},
        {"*a*b", "xaaab", true},
        {"*a*b", "xaaa", false},
        {"**", "", true},
        {"**", "a/b/c", true},
        {"**/x", "x", true},
        {"**/x", "a/b/x", true},
        {"**/x", "a/b/y", false},
        {"a/**", "a/", true},
        {"a/**", "a/b/c", true},
        {"a/**", "a", false},
        {"[abc]", "b", true},
        {"[abc]", "d", false},
        {"[abc]", "", false},
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[!a-c]", "d", true},
        {"[!a-c]", "a", false},
        {"[!a-c]", "é", true},
        {"[]]", "]", true},
        {"[!]]", "a", true},
        {"[!]]", "]", false},
        {"[-a]", "-", true},
        {"[a-]", "-", true},
        {"[é-ë]", "ê", true},
        {"[é-ë]", "e", false},
        {"窗口?", "窗口1", true},
        {"窗口?", "窗口", false},
        {"é", "é", true},
        {"é", "É", false},
        {"é", "e", false},
        {"Main", "main", false},
        {"[A-Z]", "a", false},
    };
    for (auto const& test : cases) {
        EXPECT_EQ(compiled(test.pattern).matches(test.label), test.matches)
            << '"' << test.pattern << "\" against \"" << test.label << '"';
    }
}

TEST(LabelPattern, UndecodableBytesCountAsOneCharacterEachAndEqualOnlyThemselves) {
    MatchCase const cases[] = {
        {"a*", "a\xff\xfe", true},     {"?", "\xff", true},
        {"??", "\xC0\x80", true},      // overlong form
        {"???", "\xED\xA0\x80", true}, // surrogate
        {"?", "\xC3", true},           // cut-off sequence
        {"\xff", "\xff", true},        {"\xff", "\xfe", false},
        {"\xC3?", "é", false},         {"[!a]", "\xff", true},
    };
    for (auto const& test : cases) {
        EXPECT_EQ(compiled(test.pattern).matches(test.label), test.matches)
            << "pattern of " << test.pattern.size() << " bytes";
    }
}

TEST(LabelPattern, ManyStarsAgainstALongMissStayCheap) {
    std::string pattern;
    // Thirty *a pairs plus *b against 5000 a's. A matcher that backtracks over every split of the
    // a's would not finish in reasonable time before reporting the miss, so the test relies on the
    // matcher avoiding that.
    for (int index = 0; index < 30; ++index) {
        pattern += "*a";
    }
    pattern += "*b";
    std::string const label(5000, 'a');
    EXPECT_FALSE(compiled(pattern).matches(label));
    // Appending b makes the same pattern match, so the cheap path still finds real matches.
    EXPECT_TRUE(compiled(pattern).matches(label + "b"));
}

TEST(LabelPattern, RecursiveWildcardsCollapseAndSetTheFlag) {
    auto const pattern = compiled("a/**/**/b");
    std::vector<LabelToken> const expected = {
        {LabelTokenKind::Char, U'a', {}},
        {LabelTokenKind::Char, U'/', {}},
        {LabelTokenKind::AnyRecursiveSequence, 0, {}},
        {LabelTokenKind::Char, U'b', {}},
    };
    EXPECT_EQ(pattern.tokens(), expected);
    EXPECT_TRUE(pattern.has_recursive_wildcard());
    // A backslash also separates path components, so \**\x counts as a recursive wildcard.
    EXPECT_TRUE(compiled("\\**\\x").has_recursive_wildcard());
    // A single * is not recursive and leaves the flag unset.
    EXPECT_FALSE(compiled("*").has_recursive_wildcard());
}

TEST(LabelPattern, BracketClassesCompileToSpecifiers) {
    auto const pattern = compiled("[!a-cx]");
    std::vector<LabelToken> const expected = {
        {LabelTokenKind::AnyExcept, 0, {{U'a', U'c'}, {U'x', U'x'}}},
    };
    EXPECT_EQ(pattern.tokens(), expected);
}

struct ErrorCase {
    std::string_view pattern;
    std::size_t position;
    std::string_view reason;
};

TEST(LabelPattern, CompileErrorsNameTheirPositionInCharacters) {
    constexpr std::string_view STARS = "wildcards are either regular `*` or recursive `**`";
    constexpr std::string_view COMPONENT = "recursive wildcards must form a single path component";
    constexpr std::string_view RANGE = "invalid range pattern";
    ErrorCase const cases[] = {
        {"***", 0, STARS},       {"a/****", 2, STARS}, {"a**", 1, COMPONENT}, {"**a", 0, COMPONENT},
        {"a/**b", 2, COMPONENT}, {"[", 0, RANGE},      {"[]", 0, RANGE},      {"[!]", 0, RANGE},
        {"ab[cd", 2, RANGE},     {"é[", 1, RANGE},     {"窗口[!", 2, RANGE},
    };
    for (auto const& test : cases) {
        auto const result = LabelPattern::compile(test.pattern);
        ASSERT_FALSE(result.has_value()) << test.pattern;
        EXPECT_EQ(result.error().message, "Pattern syntax error near position " +
                                              std::to_string(test.position) + ": " +
                                              std::string(test.reason))
            << test.pattern;
    }
}

} // namespace
} // namespace velmora::config

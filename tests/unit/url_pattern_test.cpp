#include "config/url_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velmora::config {
namespace {

struct MatchCase {
    std::string_view url;
    bool matches;
};

void expect_matches(std::string_view pattern, std::initializer_list<MatchCase> cases) {
    auto const compiled = UrlPattern::compile(pattern);
    ASSERT_TRUE(compiled.has_value()) << pattern << ": " << compiled.error().message;
    for (auto const& [text, matches] : cases) {
        auto const url = Url::parse(text);
        ASSERT_TRUE(url.has_value()) << text;
        EXPECT_EQ((*compiled)->test(*url), matches) << pattern << " against " << text;
    }
}

TEST(UrlPattern, MatchesHostnameWildcard) {
    expect_matches("https://*.example.com/*",
                   {
                       {"https://a.example.com/x", true},
                       {"https://a.b.example.com/", true},
                       {"https://a.example.com", true},
                       {"https://A.EXAMPLE.COM/x", true},
                       // Components the pattern leaves out match anything.
                       {"https://u:p@a.example.com/x?q#h", true},
                       {"https://example.com.evil/x", false},
                       {"https://example.com/x", false},
                       {"https://evilexample.com/x", false},
                       {"http://a.example.com/x", false},
                       // A named host without a port means the default port.
                       {"https://a.example.com:8443/x", false},
                   });
    expect_matches("https://:sub.example.com/*", {
                                                     {"https://a.example.com/", true},
                                                     {"https://a.b.example.com/", false},
                                                 });
    expect_matches("https://EXAMPLE.com/*", {{"https://example.com/x", true}});
    expect_matches("https://bücher.example/*", {{"https://xn--bcher-kva.example/x", true}});
}

TEST(UrlPattern, MatchesNamedPathGroups) {
    expect_matches("https://h/app/:page", {
                                              {"https://h/app/one", true},
                                              {"https://h/app/one?x=1#f", true},
                                              {"https://h/app/one/two", false},
                                              {"https://h/app/", false},
                                              {"https://h/app", false},
                                              {"https://h/App/one", false},
                                          });
    // The "?" after a group is its modifier, so this path is "/app" with an optional page and
    // anything after it; the search is left open.
    expect_matches("https://*.velmora.example/app/:page?*",
                   {
                       {"https://a.velmora.example/app/one", true},
                       {"https://a.velmora.example/app", true},
                       {"https://a.velmora.example/app/one/two?x", true},
                       {"https://a.velmora.example/other", false},
                   });
}

TEST(UrlPattern, MatchesPorts) {
    expect_matches("http://127.0.0.1:47811/*", {
                                                   {"http://127.0.0.1:47811/app", true},
                                                   {"http://0x7f.0.0.1:47811/app", true},
                                                   {"http://127.0.0.1:47812/app", false},
                                                   {"http://127.0.0.1/app", false},
                                               });
    expect_matches("https://h:443/*", {{"https://h/x", true}, {"https://h:444/x", false}});
    expect_matches("https://h:*/*", {{"https://h/x", true}, {"https://h:444/x", true}});
}

TEST(UrlPattern, MatchesSearchAndHash) {
    expect_matches("https://h/p?q=*", {
                                          {"https://h/p?q=1", true},
                                          {"https://h/p?q=", true},
                                          {"https://h/p?q=1#x", true},
                                          {"https://h/p?r=1", false},
                                          {"https://h/p", false},
                                          {"https://h/p/x?q=1", false},
                                      });
    expect_matches("https://h/p?q=a b", {{"https://h/p?q=a b", true}});
    expect_matches("https://h/*#top", {
                                          {"https://h/x#top", true},
                                          {"https://h/x", false},
                                          {"https://h/x#bottom", false},
                                      });
    // A hash given after the path leaves no search to match but the empty one.
    expect_matches("https://h/p#top", {{"https://h/p#top", true}, {"https://h/p?q#top", false}});
}

TEST(UrlPattern, AppliesModifiers) {
    expect_matches("https://h/files/:path+", {
                                                 {"https://h/files/a", true},
                                                 {"https://h/files/a/b/c", true},
                                                 {"https://h/files/", false},
                                                 {"https://h/files", false},
                                             });
    expect_matches("https://h/files/:path*", {
                                                 {"https://h/files", true},
                                                 {"https://h/files/a/b", true},
                                                 {"https://h/files/", false},
                                             });
    expect_matches("https://h/book/:id?", {
                                              {"https://h/book", true},
                                              {"https://h/book/1", true},
                                              {"https://h/book/1/2", false},
                                          });
    expect_matches("https://h/{index.html}?", {
                                                  {"https://h/", true},
                                                  {"https://h/index.html", true},
                                                  {"https://h/index", false},
                                              });
    expect_matches("http{s}?://h/*", {
                                         {"http://h/x", true},
                                         {"https://h/x", true},
                                         {"ftp://h/x", false},
                                     });
}

TEST(UrlPattern, MatchesRegexpGroupsAndEscapes) {
    expect_matches("https://h/user/:id(\\d+)", {
                                                   {"https://h/user/42", true},
                                                   {"https://h/user/abc", false},
                                                   {"https://h/user/4/2", false},
                                               });
    expect_matches("https://h/(a|b)/x", {
                                            {"https://h/a/x", true},
                                            {"https://h/b/x", true},
                                            {"https://h/c/x", false},
                                        });
    expect_matches("https://h/a\\*b", {{"https://h/a*b", true}, {"https://h/aXb", false}});
    expect_matches("http://[\\:\\:1]:8080/*", {
                                                  {"http://[::1]:8080/x", true},
                                                  {"http://[::2]:8080/x", false},
                                              });
}

TEST(UrlPattern, MatchesNonSpecialSchemes) {
    expect_matches("velmora://localhost/*", {
                                                {"velmora://localhost/index.html", true},
                                                {"ipc://localhost/index.html", false},
                                            });
    expect_matches("mailto:*", {{"mailto:x@y", true}, {"https://h/", false}});
}

TEST(UrlPattern, CompilesPathPiecesWhoseDotSegmentsClimbPastTheirStart) {
    for (std::string_view const pattern :
         {"https://h/*x/../..", "https://h/:a{x/../..}", "https://h/*.././..", "https://h/*./.."}) {
        auto const compiled = UrlPattern::compile(pattern);
        ASSERT_TRUE(compiled.has_value()) << pattern << ": " << compiled.error().message;
    }
    expect_matches("https://h/*x/../..", {{"https://h/app", true}, {"https://other/app", false}});
}

TEST(UrlPattern, MatchesLongInputWithoutDeepRecursion) {
    auto const url = Url::parse("https://h/" + std::string(200 * 1000, 'a'));
    ASSERT_TRUE(url.has_value());
    auto const pattern = UrlPattern::compile("https://h/*");
    ASSERT_TRUE(pattern.has_value());
    EXPECT_TRUE((*pattern)->test(*url));
}

TEST(UrlPattern, KeepsItsSource) {
    auto const pattern = UrlPattern::compile("https://*.example.com/*");
    ASSERT_TRUE(pattern.has_value());
    EXPECT_EQ((*pattern)->source(), "https://*.example.com/*");
}

TEST(UrlPattern, ReportsInvalidPatterns) {
    struct ErrorCase {
        std::string_view pattern;
        std::string_view message;
    };
    std::string const too_long = "https://h/" + std::string(9000, 'a');
    for (auto const& [pattern, message] : {
             ErrorCase{"/app/*", "invalid URL pattern: relative pattern without a base URL"},
             ErrorCase{"", "invalid URL pattern: relative pattern without a base URL"},
             ErrorCase{"https://h/:a/:a", "invalid URL pattern: duplicate group name \"a\""},
             ErrorCase{"https://h/:id(", "invalid URL pattern: unexpected character at offset 4"},
             ErrorCase{"https://h/(?x)", "invalid URL pattern: unexpected character at offset 1"},
             ErrorCase{"https://h/(a(b))", "invalid URL pattern: unexpected character at offset 1"},
             ErrorCase{"https://h/\\", "invalid URL pattern: unexpected character at offset 1"},
             ErrorCase{"https://h/{a", "invalid URL pattern: unexpected token at offset 3"},
             ErrorCase{"https://h/([)",
                       "invalid URL pattern: invalid regular expression in \"/([)\""},
             ErrorCase{"https://exa mple.com/*", "invalid URL pattern: invalid domain character"},
             ErrorCase{"https://h:99999/*", "invalid URL pattern: invalid port number"},
             ErrorCase{"http://[::1]/", "invalid URL pattern: unexpected character at offset 1"},
             ErrorCase{"https://h/\xFF", "invalid URL pattern: not valid UTF-8"},
             ErrorCase{too_long, "invalid URL pattern: longer than 8192 bytes"},
         }) {
        auto const compiled = UrlPattern::compile(pattern);
        ASSERT_FALSE(compiled.has_value()) << pattern;
        EXPECT_EQ(compiled.error().message, message) << pattern;
    }
}

} // namespace
} // namespace velmora::config

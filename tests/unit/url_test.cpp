#include "config/url.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velmora::config {
namespace {

struct HrefCase {
    std::string_view input;
    std::string_view href;
};

void expect_hrefs(std::initializer_list<HrefCase> cases) {
    for (auto const& [input, href] : cases) {
        auto const url = Url::parse(input);
        ASSERT_TRUE(url.has_value()) << input << ": " << url.error().message;
        EXPECT_EQ(url->href(), href) << input;
    }
}

struct ErrorCase {
    std::string_view input;
    std::string_view message;
};

void expect_errors(std::initializer_list<ErrorCase> cases) {
    for (auto const& [input, message] : cases) {
        auto const url = Url::parse(input);
        ASSERT_FALSE(url.has_value()) << input << " parsed as " << url->href();
        EXPECT_EQ(url.error().message, message) << input;
    }
}

TEST(Url, SerialisesSpecialUrls) {
    expect_hrefs({
        {"https://workbench.velmora.example/app", "https://workbench.velmora.example/app"},
        {"HTTP://EXAMPLE.com:80/a/./b/../c?x#y", "http://example.com/a/c?x#y"},
        {"http://127.0.0.1:47811/app", "http://127.0.0.1:47811/app"},
        {"http://example.com", "http://example.com/"},
        {"https://h:443/", "https://h/"},
        {"ws://h:80/", "ws://h/"},
        {"wss://h:443", "wss://h/"},
        {"ftp://h:21/", "ftp://h/"},
        {"http://h:8080", "http://h:8080/"},
        {"http://h:0080/", "http://h/"},
        {"http://h:/", "http://h/"},
        {"https://h\\a\\b", "https://h/a/b"},
        {"https:h/x", "https://h/x"},
        {"  \t https://h/a\tb\n\r  ", "https://h/ab"},
        {"http://ex\tample.com/", "http://example.com/"},
        {"http://example.com./", "http://example.com./"},
    });
}

TEST(Url, ParsesCredentials) {
    expect_hrefs({
        {"https://user:pa ss@host/", "https://user:pa%20ss@host/"},
        {"http://@h/", "http://h/"},
        {"http://u@h/", "http://u@h/"},
        {"http://:p@h/", "http://:p@h/"},
        // A second "@" belongs to the password, as does every later ":".
        {"http://a:b@c:d@h/", "http://a:b%40c%3Ad@h/"},
        {"sc://u:p@h/", "sc://u:p@h/"},
    });
}

TEST(Url, ParsesIpAddresses) {
    expect_hrefs({
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://0300.0250.0.1/", "http://192.168.0.1/"},
        {"http://3232235521/", "http://192.168.0.1/"},
        {"http://192.168.257/", "http://192.168.1.1/"},
        {"http://1.2.3.4./", "http://1.2.3.4/"},
        {"http://0x/", "http://0.0.0.0/"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"http://[2001:db8::1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
        {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        {"http://[1:0:0:2:0:0:3:0]/", "http://[1::2:0:0:3:0]/"},
        {"http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/"},
        {"http://[::]/", "http://[::]/"},
        {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
        {"http://[ABCD::]/", "http://[abcd::]/"},
        {"sc://[::1]/", "sc://[::1]/"},
    });
}

TEST(Url, ParsesDomains) {
    expect_hrefs({
        {"https://bücher.example/", "https://xn--bcher-kva.example/"},
        {"https://BÜCHER.example/", "https://xn--bcher-kva.example/"},
        {"http://ÄÖÜ.example/", "http://xn--4ca0bs.example/"},
        {"https://пример.рф/", "https://xn--e1afmkfd.xn--p1ai/"},
        {"https://%C3%BC.example/", "https://xn--tda.example/"},
        {"http://xn--bcher-kva.example/", "http://xn--bcher-kva.example/"},
        {"http://XN--BCHER-KVA.example/", "http://xn--bcher-kva.example/"},
        {"http://a%41.com/", "http://aa.com/"},
    });
}

TEST(Url, ParsesFileUrls) {
    expect_hrefs({
        {"file:///C:/x/../y", "file:///C:/y"},
        {"file:///C:/../..", "file:///C:/"},
        {"file:///C|/x", "file:///C:/x"},
        {"file://C:/x", "file:///C:/x"},
        {"file:c:\\x", "file:///c:/x"},
        {"file://localhost/x", "file:///x"},
        {"file://server/share", "file://server/share"},
        {"file:///a/../../b", "file:///b"},
    });
}

TEST(Url, ParsesNonSpecialUrls) {
    expect_hrefs({
        {"velmora://localhost/index.html", "velmora://localhost/index.html"},
        {"ipc://localhost/plugin%3Awindow%7Cshow", "ipc://localhost/plugin%3Awindow%7Cshow"},
        {"mailto:x@y", "mailto:x@y"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"data:text/plain,a b", "data:text/plain,a b"},
        {"a:b ?c", "a:b%20?c"},
        {"sc:\x01\x7F", "sc:%01%7F"},
        {"sc://H:80/", "sc://H:80/"},
        {"sc://ñ/", "sc://%C3%B1/"},
        {"sc://", "sc://"},
        {"sc:/", "sc:/"},
        {"sc:/.//p", "sc:/.//p"},
    });
}

TEST(Url, PercentEncodesPathQueryAndFragment) {
    expect_hrefs({
        {"https://h/a b/<>\"`{}^|", "https://h/a%20b/%3C%3E%22%60%7B%7D%5E|"},
        {"https://h/%2e/a/%2E%2e/b", "https://h/b"},
        {"https://h/a/..", "https://h/"},
        {"https://h/a/.", "https://h/a/"},
        {"https://h/ÿ", "https://h/%C3%BF"},
        {"https://h/?a b'c#f g`", "https://h/?a%20b%27c#f%20g%60"},
        {"sc://h/?a'b", "sc://h/?a'b"},
        {"https://h/?#", "https://h/?#"},
        // Invalid UTF-8 becomes U+FFFD before encoding.
        {"https://h/\xFF?\xC3", "https://h/%EF%BF%BD?%EF%BF%BD"},
    });
}

TEST(Url, ReportsErrors) {
    expect_errors({
        {"index.html", "relative URL without a base"},
        {"/app", "relative URL without a base"},
        {"", "relative URL without a base"},
        {"1http://h/", "relative URL without a base"},
        {"http://exa mple.com/", "invalid domain character"},
        {"http://a%2F.com/", "invalid domain character"},
        {"http://a.b%ZZ/", "invalid domain character"},
        {"http://\xFF/", "invalid domain character"},
        {"http://host:99999/", "invalid port number"},
        {"http://h:65536/", "invalid port number"},
        {"http://h:8a/", "invalid port number"},
        {"http://256.0.0.1/", "invalid IPv4 address"},
        {"http://1.2.3.4.5/", "invalid IPv4 address"},
        {"http://1.2.3.09/", "invalid IPv4 address"},
        {"http://foo.09/", "invalid IPv4 address"},
        {"http://1.2.65536/", "invalid IPv4 address"},
        {"http://[1::2::3]/", "invalid IPv6 address"},
        {"http://[::1/", "invalid IPv6 address"},
        {"http://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
        {"http://[1:2:3:4:5:6:7]/", "invalid IPv6 address"},
        {"http://[::1.2.3]/", "invalid IPv6 address"},
        {"http://[::1.2.3.04]/", "invalid IPv6 address"},
        {"http://[g::1]/", "invalid IPv6 address"},
        {"http://[:1]/", "invalid IPv6 address"},
        {"http://xn--bcher-.example/", "invalid punycode label"},
        {"http://xn--/", "invalid punycode label"},
        {"http://xn--99999999999/", "invalid punycode label"},
        {"sc://a b/", "invalid host character"},
        {"sc://h\\a", "invalid host character"},
        {"http:///", "empty host"},
        {"http://user@/", "empty host"},
        {"http://:80/", "empty host"},
    });
}

TEST(Url, RefusesOverlongInput) {
    std::string const longest = "https://h/" + std::string(1024 * 1024 - 10, 'a');
    EXPECT_TRUE(Url::parse(longest).has_value());
    auto const too_long = Url::parse(longest + "a");
    ASSERT_FALSE(too_long.has_value());
    EXPECT_EQ(too_long.error().message, "URL is too long");
}

TEST(Url, ExposesComponents) {
    auto const url = Url::parse("HTTPS://u:p@Example.COM:8443/a/b?q=1#frag");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->username(), "u");
    EXPECT_EQ(url->password(), "p");
    EXPECT_EQ(url->host(), "example.com");
    EXPECT_EQ(url->port(), 8443);
    EXPECT_EQ(url->path(), "/a/b");
    EXPECT_EQ(url->query(), "q=1");
    EXPECT_EQ(url->fragment(), "frag");

    auto const bare = Url::parse("mailto:x@y");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->host(), "");
    EXPECT_EQ(bare->port(), std::nullopt);
    EXPECT_EQ(bare->path(), "x@y");
    EXPECT_EQ(bare->query(), std::nullopt);
    EXPECT_EQ(bare->fragment(), std::nullopt);

    auto const default_port = Url::parse("http://h:80/");
    ASSERT_TRUE(default_port.has_value());
    EXPECT_EQ(default_port->port(), std::nullopt);
}

} // namespace
} // namespace velmora::config

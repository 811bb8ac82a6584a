/*
 * Tests answer_asset_request and asset_key. The first turns an address into lookups in an asset
 * table and returns a ProtocolAnswer with status, headers and body; the second normalises a
 * candidate path into a table key. The real generated table (make_asset_table) checks the embedded
 * page and a decompression failure. FakeAssetTable records every path it is asked for, so the
 * order of the four candidate keys can be checked: the path, the path plus ".html", the path plus
 * "/index.html", then "/index.html". Every answer carries a content type and an
 * Access-Control-Allow-Origin header echoing the origin argument.
 */
#include "bridge/asset_protocol.h"
#include "config/compiled_app.h"
#include "config/static_asset_table.h"
#include "support/fake_asset_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::bridge {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Headers = platform::HttpHeaders;

// Passed as the origin argument; answers echo it back in Access-Control-Allow-Origin.
constexpr std::string_view ORIGIN = "velmora://localhost";
// The decompressed contents of the generated table's only entry, /index.html.
constexpr std::string_view PAGE =
    "<!doctype html><meta charset=\"utf-8\"><title>Velmora 坐席工作台</title>\n";

// Copies the bytes into a string unchanged, so comparisons are byte-exact.
std::string text_of(std::vector<std::uint8_t> const& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Query strings, fragments, a backslash separator and percent-encoded characters all reduce to
// index.html. So does a foreign scheme and host whose path is index.html, and each answers 200
// with the page.
TEST(AssetProtocol, EveryFormOfThePageAddressAnswersTheEmbeddedPage) {
    auto const assets = config::make_asset_table();
    for (std::string_view const address : {
             "velmora://localhost",
             "velmora://localhost/",
             "velmora://localhost/index.html",
             "velmora://localhost/index",
             "velmora://localhost/index.html?x",
             "velmora://localhost/#y",
             "velmora://localhost\\index.html",
             "velmora://localhost/%5Cindex.html",
             "velmora://localhost/%69ndex.html",
             "https://example.com/index.html",
         }) {
        // The table is the real generated one, so each address must reach the compressed
        // /index.html entry and decode it.
        ProtocolAnswer const answer = answer_asset_request(*assets, address, ORIGIN);
        EXPECT_EQ(answer.status, 200) << address;
        EXPECT_EQ(answer.headers, (Headers{{"Content-Type", "text/html"},
                                           {"Access-Control-Allow-Origin", "velmora://localhost"}}))
            << address;
        EXPECT_EQ(text_of(answer.body), PAGE) << address;
    }
}

// One address together with the path and lookup keys its resolution must produce.
struct Resolution {
    std::string_view address;
    // The path the error text names, then the four keys looked up, in order.
    std::string_view path;
    std::vector<std::string> keys;
};

// Over a table holding nothing, so every candidate is looked up and the answer is the error.
TEST(AssetProtocol, ResolvesTheAddressIntoFourCandidateKeys) {
    std::vector<Resolution> const cases = {
        {"velmora://localhost",
         "index.html",
         {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
        {"velmora://localhost/",
         "index.html",
         {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
        {"velmora://localhost/index?x#y",
         "index",
         {"/index", "/index.html", "/index/index.html", "/index.html"}},
        {"velmora://localhost/#y?x",
         "index.html",
         {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
        // Only one trailing slash goes, before decoding; one leading slash goes, after it.
        {"velmora://localhost/docs//",
         "docs/",
         {"/docs", "/docs/.html", "/docs/index.html", "/index.html"}},
        {"velmora://localhost/%2F", "/", {"/", "/.html", "/index.html", "/index.html"}},
        {"velmora://localhost\\app\\main.js",
         "\\app\\main.js",
         {"/app/main.js", "/app/main.js.html", "/app/main.js/index.html", "/index.html"}},
        // "." and ".." stay: only compiled-in keys can ever match.
        {"velmora://localhost/./a/../b",
         "./a/../b",
         {"/./a/../b", "/./a/../b.html", "/./a/../b/index.html", "/index.html"}},
        {"velmora://localhost/%E5%9D%90%20x%zz",
         "坐 x%zz",
         {"/坐 x%zz", "/坐 x%zz.html", "/坐 x%zz/index.html", "/index.html"}},
        {"velmora://localhost/%FF%E5%9D",
         "\uFFFD\uFFFD",
         {"/\uFFFD\uFFFD", "/\uFFFD\uFFFD.html", "/\uFFFD\uFFFD/index.html", "/index.html"}},
        {"velmora://localhost:8080/x",
         ":8080/x",
         {"/:8080/x", "/:8080/x.html", "/:8080/x/index.html", "/index.html"}},
        {"VELMORA://LOCALHOST/app.js",
         "index.html",
         {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
        {"ipc://localhost/app.js",
         "index.html",
         {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
    };
    // A fresh FakeAssetTable per case, so requested_paths holds only that case's lookups.
    for (Resolution const& c : cases) {
        testing::FakeAssetTable const assets;
        ProtocolAnswer const answer = answer_asset_request(assets, c.address, ORIGIN);
        EXPECT_THAT(assets.requested_paths(), ElementsAreArray(c.keys)) << c.address;
        // A miss answers 500, not 404, and the body names the path before normalisation.
        EXPECT_EQ(answer.status, 500) << c.address;
        EXPECT_EQ(text_of(answer.body), "asset not found: " + std::string(c.path)) << c.address;
    }
}

TEST(AssetProtocol, AnUnknownPathAnswersPlainTextError) {
    // Only /app.js is stored, so all four candidates for missing.css miss, including the
    // /index.html fallback.
    testing::FakeAssetTable const assets({{"/app.js", "1"}});
    ProtocolAnswer const answer =
        answer_asset_request(assets, "velmora://localhost/missing.css", "velmora://localhost");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.headers, (Headers{{"Content-Type", "text/plain"},
                                       {"Access-Control-Allow-Origin", "velmora://localhost"}}));
    EXPECT_EQ(text_of(answer.body), "asset not found: missing.css");
}

// Copies the generated table data, keeping its hash parameter and displacements, but points the
// single entry at the page's stream minus its last byte. /index.html still finds that entry and
// then fails to decode.
TEST(AssetProtocol, AStoredPageThatDoesNotDecompressAnswersTheDecompressionError) {
    auto const& page = config::GENERATED_ASSET_TABLE.assets.entries.front();
    std::vector<std::uint8_t> const truncated(page.stored.begin(), page.stored.end() - 1);
    config::AssetEntry const damaged{page.path, truncated};
    config::AssetTableData data = config::GENERATED_ASSET_TABLE;
    // The span views the local `damaged`, which must outlive `assets`.
    data.assets.entries = std::span(&damaged, 1);
    auto const assets = config::make_asset_table(data);

    // Every address that finds the page, through any of the four candidates.
    for (std::string_view const address :
         {"velmora://localhost/", "velmora://localhost/index", "velmora://localhost/missing"}) {
        // Each address finds /index.html through a different candidate: "/" first, "/index"
        // second, "/missing" through the fallback. A decode failure ends the lookup instead of
        // trying the next candidate.
        ProtocolAnswer const answer = answer_asset_request(*assets, address, ORIGIN);
        EXPECT_EQ(answer.status, 500) << address;
        EXPECT_EQ(answer.headers, (Headers{{"Content-Type", "text/plain"},
                                           {"Access-Control-Allow-Origin", "velmora://localhost"}}))
            << address;
        // The error names the found key, not the requested path, followed by the decompressor's
        // own message.
        EXPECT_EQ(text_of(answer.body),
                  "failed to decompress asset /index.html: unexpected end of input")
            << address;
    }
}

// "/docs" misses and "/docs.html" hits, so neither "/docs/index.html" nor "/index.html" is ever
// asked for.
TEST(AssetProtocol, TheFirstCandidateFoundWins) {
    testing::FakeAssetTable const assets(
        {{"/docs.html", "page"}, {"/docs/index.html", "folder"}, {"/index.html", "root"}});
    ProtocolAnswer const answer = answer_asset_request(assets, "velmora://localhost/docs", ORIGIN);
    EXPECT_EQ(text_of(answer.body), "page");
    EXPECT_THAT(assets.requested_paths(), ElementsAre("/docs", "/docs.html"));
}

// The media type comes from the key that was found, not the address. "/guide" is found as
// "/guide.html" and answers text/html. Extensions match regardless of case, so "style.CSS" gives
// text/css. A dot only in a folder name, as in "/v1.2/blob", counts as no extension and gives
// application/octet-stream.
TEST(AssetProtocol, MediaTypeFollowsTheFoundKeysExtension) {
    struct Case {
        std::string_view address;
        std::string_view media_type;
    };
    testing::FakeAssetTable const assets({{"/app.js", ""},
                                          {"/site/style.CSS", ""},
                                          {"/logo.svg", ""},
                                          {"/data", ""},
                                          {"/v1.2/blob", ""},
                                          {"/font.woff2", ""},
                                          {"/guide.html", ""}});
    for (Case const& c : {Case{"velmora://localhost/app.js", "text/javascript"},
                          Case{"velmora://localhost/site/style.CSS", "text/css"},
                          Case{"velmora://localhost/logo.svg", "image/svg+xml"},
                          Case{"velmora://localhost/data", "application/octet-stream"},
                          Case{"velmora://localhost/v1.2/blob", "application/octet-stream"},
                          Case{"velmora://localhost/font.woff2", "font/woff2"},
                          Case{"velmora://localhost/guide", "text/html"}}) {
        ProtocolAnswer const answer = answer_asset_request(assets, c.address, ORIGIN);
        ASSERT_EQ(answer.status, 200) << c.address;
        // at(0) relies on Content-Type being the first header, as the full header checks elsewhere
        // show.
        EXPECT_EQ(answer.headers.at(0).value, c.media_type) << c.address;
    }
}

// asset_key turns backslashes into slashes, collapses runs of slashes, drops trailing ones and
// adds exactly one leading slash, so "//a///b//" becomes "/a/b". An empty candidate becomes "/",
// and "." or ".." segments stay literal.
TEST(AssetProtocol, KeyForm) {
    struct Case {
        std::string_view candidate;
        std::string_view key;
    };
    for (Case const& c :
         {Case{"", "/"}, Case{"/", "/"}, Case{"\\", "/"}, Case{"index.html", "/index.html"},
          Case{"\\index.html", "/index.html"}, Case{"a\\b/c", "/a/b/c"}, Case{"//a///b//", "/a/b"},
          Case{".", "/."}, Case{"..", "/.."}, Case{"a/./../b", "/a/./../b"}}) {
        EXPECT_EQ(asset_key(c.candidate), c.key) << c.candidate;
    }
}

} // namespace
} // namespace velmora::bridge

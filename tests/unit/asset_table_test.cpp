/*
 * Tests the AssetTable that make_asset_table builds over AssetTableData. Stored brotli streams are
 * found through a perfect-hash map made of a parameter, displacement pairs and entries. get
 * decompresses on every call, entries yields the stored bytes, and page_hashes joins a global list
 * with per-page lists. TableOverStream keeps the generated map but swaps in other stored bytes, so
 * decode failures are reached through an ordinary lookup of /index.html.
 */
#include "config/brotli_stream.h"
#include "config/compiled_app.h"
#include "config/static_asset_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::config {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view PAGE =
    "<!doctype html><meta charset=\"utf-8\"><title>Velmora 坐席工作台</title>\n";

std::string text_of(std::vector<std::uint8_t> const& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The generated table's first and only entry, holding the compressed page.
std::span<std::uint8_t const> stored_page() {
    return GENERATED_ASSET_TABLE.assets.entries.front().stored;
}

// The generated table's map, but over other stored bytes for the page.
struct TableOverStream {
    // Members initialise in declaration order, so stream owns the bytes before entry views them.
    // The constructor then repoints data at entry and builds the table over it.
    explicit TableOverStream(std::vector<std::uint8_t> bytes) : stream(std::move(bytes)) {
        data.assets.entries = std::span(&entry, 1);
        table = make_asset_table(data);
    }

    std::vector<std::uint8_t> stream;
    AssetEntry entry{"/index.html", stream};
    AssetTableData data = GENERATED_ASSET_TABLE;
    std::unique_ptr<AssetTable> table;
};

TEST(AssetTable, GetAnswersThePageByteForByte) {
    auto const table = make_asset_table();
    auto const page = table->get("/index.html");
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(text_of(*page), PAGE);
    // Nothing is cached: a second call decompresses into a buffer of its own.
    EXPECT_EQ(table->get("/index.html"), page);
}

// Lookup is by exact key: a different case, a missing leading slash, extra or trailing slashes and
// a shorter suffix all miss.
TEST(AssetTable, GetMatchesThePathExactly) {
    auto const table = make_asset_table();
    for (std::string_view const path :
         {"index.html", "/INDEX.HTML", "/", "", "/index.html/", "//index.html", "/index.htm"}) {
        EXPECT_EQ(table->get(path), std::unexpected(AssetError::NotStored)) << '"' << path << '"';
    }
    // A trailing NUL inside the view also misses, so the key's full length is compared rather than
    // a C string end.
    EXPECT_EQ(table->get(std::string_view("/index.html\0", 12)),
              std::unexpected(AssetError::NotStored));
}

TEST(AssetTable, StreamsThatDoNotDecompressAreUndecodable) {
    std::vector<std::uint8_t> const good(stored_page().begin(), stored_page().end());
    ASSERT_EQ(text_of(*TableOverStream(good).table->get("/index.html")), PAGE);

    std::vector<std::uint8_t> reserved_window = good;
    // Window-size bits 1, 000, 001: the one reserved value.
    reserved_window[0] = static_cast<std::uint8_t>((reserved_window[0] & 0x80) | 0x11);
    // Truncated by one byte; the reserved-window case above and the trailing-byte case below
    // damage the stream in other ways.
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    // The empty vector covers a stream with no bytes. All four are Undecodable rather than
    // NotStored, because the key itself is found.
    for (auto const& bytes : {reserved_window, truncated, trailing, std::vector<std::uint8_t>{}}) {
        EXPECT_EQ(TableOverStream(bytes).table->get("/index.html"),
                  std::unexpected(AssetError::Undecodable));
    }
}

// With no displacement pairs the map places no key, so even the stored page reports NotStored.
TEST(AssetTable, AMapWithoutDisplacementPairsHoldsNothing) {
    AssetTableData data = GENERATED_ASSET_TABLE;
    data.assets.displacements = {};
    EXPECT_EQ(make_asset_table(data)->get("/index.html"), std::unexpected(AssetError::NotStored));
}

// entries hands out the compressed stream. The test decompresses it itself to show it differs from
// the page yet decodes to it.
TEST(AssetTable, EntriesYieldTheStoredStreamNotThePage) {
    auto const table = make_asset_table();
    ASSERT_EQ(table->entry_count(), 1U);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seen;
    table->entries([&](std::string_view path, std::span<std::uint8_t const> bytes) {
        seen.emplace_back(path, std::vector(bytes.begin(), bytes.end()));
    });
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].first, "/index.html");
    EXPECT_NE(text_of(seen[0].second), PAGE);
    auto const decompressed = decompress_brotli(seen[0].second);
    ASSERT_TRUE(decompressed.has_value());
    EXPECT_EQ(text_of(*decompressed), PAGE);
}

TEST(AssetTable, GeneratedTableHasNoContentSecurityHashes) {
    auto const table = make_asset_table();
    EXPECT_THAT(table->page_hashes("/index.html"), IsEmpty());
    EXPECT_THAT(table->page_hashes("/"), IsEmpty());
    EXPECT_TRUE(GENERATED_ASSET_TABLE.page_hashes.displacements.empty());
    EXPECT_TRUE(GENERATED_ASSET_TABLE.page_hashes.entries.empty());
    // The empty hash map still shares the asset map's parameter.
    EXPECT_EQ(GENERATED_ASSET_TABLE.page_hashes.parameter, GENERATED_ASSET_TABLE.assets.parameter);
}

// The global list comes first for every path, and a path without a page entry gets only the global
// list.
TEST(AssetTable, PageHashesGiveTheGlobalListThenThePages) {
    static constexpr std::string_view global[] = {"'sha256-global'"};
    static constexpr std::string_view own[] = {"'sha256-page-a'", "'sha256-page-b'"};
    static constexpr PageHashEntry pages[] = {{"/index.html", own}};
    // With one entry every key's candidate is slot 0, so one pair serves any parameter.
    static constexpr perfect_hash::Displacement pairs[] = {{0, 0}};
    AssetTableData data = GENERATED_ASSET_TABLE;
    data.global_hashes = global;
    data.page_hashes = {data.assets.parameter, pairs, pages};
    auto const table = make_asset_table(data);
    EXPECT_THAT(table->page_hashes("/index.html"),
                ElementsAre("'sha256-global'", "'sha256-page-a'", "'sha256-page-b'"));
    EXPECT_THAT(table->page_hashes("/other.html"), ElementsAre("'sha256-global'"));
}

} // namespace
} // namespace velmora::config

// velmora-asset-gen OUTPUT.cpp [PATH=FILE...]: compresses the embedded local page, and the pages
// given as arguments after it, and writes the asset table's static data as C++ source. Any
// failure fails the build. Only test variants of the shell are given extra pages.

#include "hash_builder.h"
#include "source_writer.h"
#include "stream_header.h"

#include <brotli/encode.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using velmora::make_error;
using velmora::Result;
using namespace velmora::asset_gen;

// The built-in page, stored as "/index.html" ahead of any page given as an argument.
constexpr std::string_view INDEX_PAGE =
    "<!doctype html><meta charset=\"utf-8\"><title>Velmora 坐席工作台</title>\n";

// A table entry before compression: path is the lookup key, content the raw bytes.
struct Page {
    std::string path;
    std::string content;
};

// The best quality keeps a page this small in one final meta-block.
Result<std::vector<std::uint8_t>> compress(std::string_view content) {
    // The buffer starts at Brotli's worst-case bound so the output fits; size goes in as that
    // capacity and comes back as the bytes written, which the resize keeps.
    std::vector<std::uint8_t> stream(BrotliEncoderMaxCompressedSize(content.size()));
    std::size_t size = stream.size();
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                              content.size(), reinterpret_cast<std::uint8_t const*>(content.data()),
                              &size, stream.data()) == BROTLI_FALSE) {
        return make_error("Brotli compression failed");
    }
    stream.resize(size);
    return stream;
}

Result<StoredAsset> store(Page const& page) {
    auto stream = compress(page.content);
    if (!stream) {
        return std::unexpected(stream.error());
    }
    // A page whose stream is not one final meta-block of exactly its size fails the whole run,
    // with its path in the message.
    if (auto const checked = check_single_final_meta_block(*stream, page.content.size());
        !checked) {
        return make_error(std::string(page.path) + ": " + checked.error().message);
    }
    return StoredAsset{std::string(page.path), std::move(*stream)};
}

// Written beside the output and renamed, so a failed run leaves no half-written source.
Result<void> write_file(std::filesystem::path const& output, std::string const& text) {
    // The temporary file is OUTPUT.cpp.tmp beside the output, so the rename stays within one
    // directory.
    std::filesystem::path temporary = output;
    temporary += ".tmp";
    {
        // The inner scope closes the file before the rename; flush reports a failure from any
        // earlier write too, since the stream state stays failed.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush()) {
            return make_error("cannot write " + temporary.string());
        }
    }
    std::error_code error;
    // On success the output is replaced in one step; on failure the .tmp file is left behind and
    // the old output is untouched.
    std::filesystem::rename(temporary, output, error);
    if (error) {
        return make_error("cannot rename " + temporary.string() + ": " + error.message());
    }
    return {};
}

// "PATH=FILE": the file's contents stored under PATH.
Result<Page> read_page(std::string_view argument) {
    // Only the first '=' splits, so FILE may contain '='. For "/help.html=out/help.html" the file
    // out/help.html is stored under "/help.html", while "=x" or "help.html=x" is refused.
    std::size_t const equals = argument.find('=');
    if (equals == std::string_view::npos || !argument.starts_with('/')) {
        return make_error("expected PATH=FILE with PATH beginning with '/': " +
                          std::string(argument));
    }
    std::string const file(argument.substr(equals + 1));
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return make_error("cannot read " + file);
    }
    // The whole file is read as bytes, so the content is stored unchanged.
    std::string content((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    return Page{std::string(argument.substr(0, equals)), std::move(content)};
}

Result<void> generate(std::filesystem::path const& output, std::vector<Page> const& pages) {
    std::vector<StoredAsset> assets;
    // paths views the strings in pages, which outlives the hash build, and paths[i] belongs to
    // assets[i], which write_asset_source reaches through slot_keys.
    std::vector<std::string_view> paths;
    for (Page const& page : pages) {
        auto asset = store(page);
        if (!asset) {
            return std::unexpected(asset.error());
        }
        assets.push_back(std::move(*asset));
        paths.push_back(page.path);
    }
    // Two pages with the same path give no hash and fail here.
    auto const hash = build_perfect_hash(paths);
    if (!hash) {
        return make_error("no perfect hash found for the asset paths");
    }
    return write_file(output, write_asset_source(*hash, assets));
}

} // namespace

int main(int argc, char** argv) {
    // Exit status 2 means a usage error and 1 any other failure.
    if (argc < 2) {
        std::fputs("usage: velmora-asset-gen OUTPUT.cpp [PATH=FILE...]\n", stderr);
        return 2;
    }
    // The built-in page comes first, so it is always key 0 and an argument can never take its
    // place.
    std::vector<Page> pages{{"/index.html", std::string(INDEX_PAGE)}};
    for (int i = 2; i < argc; ++i) {
        auto page = read_page(argv[i]);
        if (!page) {
            std::fprintf(stderr, "velmora-asset-gen: %s\n", page.error().message.c_str());
            return 1;
        }
        pages.push_back(std::move(*page));
    }
    // argv[1] is the output path, and nothing is written unless every page was read.
    if (auto const generated = generate(argv[1], pages); !generated) {
        std::fprintf(stderr, "velmora-asset-gen: %s\n", generated.error().message.c_str());
        return 1;
    }
    return 0;
}

/*
 * Serves the local-asset protocol. The request address is cut down to a decoded path, up to four
 * candidate keys are tried in order against the asset table, and the first stored asset is
 * answered with a media type taken from its extension. The window's local origin is returned as
 * the allowed origin. A missing asset and an undecodable one both get status 500 with a plain-text
 * message.
 */
#include "bridge/asset_protocol.h"

#include "bridge/percent_decoding.h"
#include "config/names.h"

#include <array>
#include <utility>

namespace velmora::bridge {
namespace {

constexpr std::string_view ALLOW_ORIGIN_HEADER = "Access-Control-Allow-Origin";
constexpr std::string_view DEFAULT_MEDIA_TYPE = "application/octet-stream";

// Searched linearly for an exact match on the lowercased extension, so entry order does not
// matter.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> MEDIA_TYPES{{
    {"css", "text/css"},
    {"gif", "image/gif"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/x-icon"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"mjs", "text/javascript"},
    {"png", "image/png"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
    {"wasm", "application/wasm"},
    {"webp", "image/webp"},
    {"woff2", "font/woff2"},
}};

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// From the extension of the key's last component.
std::string_view media_type(std::string_view key) {
    // When the key has no slash, rfind gives npos and npos + 1 wraps to 0, so the whole key is
    // used as the name.
    std::string_view const name = key.substr(key.rfind('/') + 1);
    std::size_t const dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return DEFAULT_MEDIA_TYPE;
    }
    // For example, "/img/Logo.PNG" yields "png" and so image/png, while "/a.tar.gz" yields "gz",
    // which is not listed, and falls back to the default.
    std::string const extension = ascii_lower(name.substr(dot + 1));
    for (auto const& [known, type] : MEDIA_TYPES) {
        if (known == extension) {
            return type;
        }
    }
    return DEFAULT_MEDIA_TYPE;
}

// The asset path of a request address, before any candidate is tried.
std::string request_path(std::string_view address) {
    // The query and fragment are dropped before the prefix check. An address with any other scheme
    // or host leaves an empty path and so resolves to index.html.
    address = address.substr(0, address.find_first_of("?#"));
    std::string const prefix = std::string(names::LOCAL_ASSET_SCHEME) + "://localhost";
    std::string_view path =
        address.starts_with(prefix) ? address.substr(prefix.size()) : std::string_view{};
    if (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    std::string decoded = percent_decode_lossy(path);
    if (decoded.empty()) {
        return "index.html";
    }
    if (decoded.starts_with('/')) {
        decoded.erase(0, 1);
    }
    return decoded;
}

ProtocolAnswer answer(std::uint16_t status, std::string_view media_type,
                      std::string_view local_origin, std::vector<std::uint8_t> body) {
    return {status,
            {{"Content-Type", std::string(media_type)},
             {std::string(ALLOW_ORIGIN_HEADER), std::string(local_origin)}},
            std::move(body)};
}

ProtocolAnswer error_answer(std::string_view local_origin, std::string const& message) {
    return answer(500, "text/plain", local_origin, {message.begin(), message.end()});
}

} // namespace

std::string asset_key(std::string_view candidate) {
    std::string key = "/";
    std::size_t start = 0;
    // Using <= lets the loop take the final component after the last separator. For "a\b" it
    // appends "a/", then "b/", and stops at start 4, giving "/a/b/" before the trim below. An
    // empty candidate gives "/".
    while (start <= candidate.size()) {
        std::size_t end = candidate.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = candidate.size();
        }
        if (end > start) {
            key.append(candidate.substr(start, end - start)).push_back('/');
        }
        start = end + 1;
    }
    // Drops the trailing slash, except when the key is only the root "/".
    if (key.size() > 1) {
        key.pop_back();
    }
    return key;
}

ProtocolAnswer answer_asset_request(config::AssetTable const& assets, std::string_view address,
                                    std::string_view local_origin) {
    std::string const path = request_path(address);
    // The first candidate found wins. A bare "index.html" is always the last one tried.
    for (std::string const& candidate :
         {path, path + ".html", path + "/index.html", std::string("index.html")}) {
        std::string const key = asset_key(candidate);
        auto body = assets.get(key);
        if (body) {
            return answer(200, media_type(key), local_origin, std::move(*body));
        }
        // A stored asset is the one found, even when its bytes are damaged.
        if (body.error() == config::AssetError::Undecodable) {
            return error_answer(local_origin,
                                "failed to decompress asset " + key + ": unexpected end of input");
        }
    }
    // The message names the decoded request path, not the last key tried.
    return error_answer(local_origin, "asset not found: " + path);
}

} // namespace velmora::bridge

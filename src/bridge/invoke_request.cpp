/*
 * Turns a request-protocol POST into a ProtocolCall, and later turns its body into an InvokeBody.
 * parse_protocol_head takes the command from the decoded URI path. It then checks, in turn, the
 * content type, the invoke-key header, the Origin header, the callback and error id headers, and
 * finally the body kind, returning the first failure. The Origin is read through the caller's
 * PageAddresses cache. read_protocol_body is a separate step that takes the BodyKind the head
 * recorded, so the body's bytes are only parsed when the caller asks.
 */
#include "bridge/invoke_request.h"

#include "bridge/decimal.h"
#include "bridge/json_reading.h"
#include "bridge/media_type.h"
#include "bridge/percent_decoding.h"
#include "config/names.h"

#include <algorithm>

namespace velmora::bridge {
namespace {

constexpr char OCTET_STREAM[] = "application/octet-stream";
constexpr char JSON[] = "application/json";

// The request path without its leading "/" and without query or fragment.
std::string_view request_path(std::string_view uri) {
    if (auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
        uri.remove_prefix(scheme_end + 3);
        auto path_start = uri.find('/');
        uri = path_start == std::string_view::npos ? std::string_view{} : uri.substr(path_start);
    }
    // The cut happens at the first "?" or "#", so "/cmd?x=1" becomes "/cmd", and then "cmd" below.
    // With neither character present, substr keeps the whole view.
    uri = uri.substr(0, uri.find_first_of("?#"));
    if (uri.starts_with('/')) {
        uri.remove_prefix(1);
    }
    return uri;
}

Result<std::string> content_type(Headers const& headers) {
    auto value = find_header(headers, "Content-Type");
    // A missing header, or one with characters outside visible ASCII, is treated as raw bytes
    // rather than as an error.
    if (!value || !is_visible_ascii(*value)) {
        return OCTET_STREAM;
    }
    // Parameters are validated but dropped, so "Application/JSON; charset=utf-8" yields
    // "application/json", which body_kind then matches.
    auto essence = media_type_essence(*value);
    if (!essence) {
        return make_error("unknown content type");
    }
    return *essence;
}

// What the page may send is raw bytes or JSON.
Result<BodyKind> body_kind(std::string const& type) {
    // The match is exact against the lower-cased essence, so any other valid type, such as
    // "text/plain", fails in body_kind rather than here.
    if (type == OCTET_STREAM) {
        return BodyKind::Raw;
    }
    if (type == JSON) {
        return BodyKind::Json;
    }
    return make_error("content type " + type + " is not implemented");
}

Result<std::string> text_header(Headers const& headers, std::string_view name) {
    auto value = find_header(headers, name);
    if (!value) {
        return make_error("missing " + std::string(name) + " header");
    }
    if (!is_visible_ascii(*value)) {
        return make_error(std::string(name) + " header value must be a string");
    }
    return std::string(*value);
}

Result<config::Url> origin_url(Headers const& headers, PageAddresses& pages) {
    auto value = find_header(headers, "Origin");
    if (!value) {
        return make_error("missing Origin header");
    }
    if (!is_visible_ascii(*value)) {
        return make_error("Origin header value must be a string");
    }
    // Repeated calls from one page address reuse the cached URL instead of parsing it again.
    auto url = pages.read(*value);
    if (!url) {
        return make_error("Origin header is not a valid URL");
    }
    return *url;
}

Result<std::uint32_t> id_header(Headers const& headers, std::string_view name) {
    auto text = text_header(headers, name);
    if (!text) {
        return std::unexpected(text.error());
    }
    // A missing or non-ASCII header keeps text_header's message. Only a value that
    // parse_u32_decimal rejects gets the "numeric string" message.
    auto id = parse_u32_decimal(*text);
    if (!id) {
        return make_error(std::string(name) + " header value must be a numeric string");
    }
    return *id;
}

} // namespace

// An unsupported content type is known from the header alone, so it is reported in the place
// of the body's reading, after the id headers, without the body being read.
Result<ProtocolCall> parse_protocol_head(ProtocolRequest request, PageAddresses& pages) {
    // The lossy decode always yields some command string, so a malformed path is never an error at
    // this step.
    std::string command = percent_decode_lossy(request_path(request.uri));
    auto type = content_type(request.headers);
    if (!type) {
        return std::unexpected(type.error());
    }
    auto key = text_header(request.headers, names::INVOKE_KEY_HEADER);
    if (!key) {
        return std::unexpected(key.error());
    }
    auto page_url = origin_url(request.headers, pages);
    if (!page_url) {
        return std::unexpected(page_url.error());
    }
    auto callback = id_header(request.headers, names::CALLBACK_HEADER);
    if (!callback) {
        return std::unexpected(callback.error());
    }
    auto error = id_header(request.headers, names::ERROR_HEADER);
    if (!error) {
        return std::unexpected(error.error());
    }
    // The kind check comes after the id checks, so a request with both a bad id and an unsupported
    // type reports the id.
    auto kind = body_kind(*type);
    if (!kind) {
        return std::unexpected(kind.error());
    }
    // The headers are moved out of the request, and the body is left empty until
    // read_protocol_body fills it.
    return ProtocolCall{
        .request =
            InvokeRequest{
                .command = std::move(command),
                .callback = *callback,
                .error = *error,
                .page_url = std::move(*page_url),
                .body = {},
                .headers = std::move(request.headers),
                .invoke_key = std::move(*key),
            },
        .body_kind = *kind,
    };
}

Result<runtime::InvokeBody> read_protocol_body(BodyKind kind, std::vector<std::uint8_t> bytes) {
    if (kind == BodyKind::Raw) {
        return runtime::InvokeBody{std::move(bytes)};
    }
    // An empty JSON body becomes {} instead of a parse error.
    if (bytes.empty()) {
        return runtime::InvokeBody{nlohmann::json::object()};
    }
    // The bytes are viewed in place as text. parse_json enforces the size and depth bounds before
    // any parsing.
    auto value = parse_json({reinterpret_cast<char const*>(bytes.data()), bytes.size()});
    if (!value) {
        return std::unexpected(value.error());
    }
    return runtime::InvokeBody{std::move(*value)};
}

} // namespace velmora::bridge

/*
 * Builds what the bridge sends back to a page. The request-protocol answers cover preflight,
 * method refusal, plain text and plugin results, and each passes through with_cors, which appends
 * the two CORS headers after the answer's own. The callback script hands a result to the page's
 * runCallback, either embedded directly or converted first.
 */
#include "bridge/answers.h"
#include "runtime/json_text.h"

#include "config/names.h"
#include "bridge/script_value.h"

namespace velmora::bridge {
namespace {

// JSON objects and arrays longer than this many bytes are converted through script_value_of_json
// instead of being embedded as literal script.
constexpr std::size_t JSON_PARSE_THRESHOLD = 10240;
// Past this the escaped literal would exceed what a script string may hold.
constexpr std::size_t MAX_LITERAL_LENGTH = (std::size_t{1} << 30) - 2;

ProtocolAnswer with_cors(ProtocolAnswer response) {
    response.headers.push_back({"Access-Control-Allow-Origin", "*"});
    response.headers.push_back({"Access-Control-Expose-Headers", names::RESPONSE_HEADER});
    return response;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

} // namespace

ProtocolAnswer options_response() {
    return with_cors(
        {.status = 200, .headers = {{"Access-Control-Allow-Headers", "*"}}, .body = {}});
}

ProtocolAnswer method_not_allowed_response() {
    return plain_text_response(405, "only POST and OPTIONS are allowed");
}

ProtocolAnswer plain_text_response(std::uint16_t status, std::string_view text) {
    return with_cors(
        {.status = status, .headers = {{"Content-Type", "text/plain"}}, .body = bytes_of(text)});
}

ProtocolAnswer invoke_response(runtime::InvokeAnswer const& answer) {
    ProtocolAnswer response{.status = 200, .headers = {}, .body = {}};
    // A plugin error still goes out with status 200. The page tells it apart by the response
    // header's value, "error" instead of "ok".
    if (!answer) {
        response.headers = {{names::RESPONSE_HEADER, "error"},
                            {"Content-Type", "application/json"}};
        response.body = bytes_of(runtime::to_json_text(answer.error()));
    } else if (auto const* json = std::get_if<runtime::JsonText>(&*answer)) {
        response.headers = {{names::RESPONSE_HEADER, "ok"}, {"Content-Type", "application/json"}};
        response.body = bytes_of(json->text);
    } else {
        response.headers = {{names::RESPONSE_HEADER, "ok"},
                            {"Content-Type", "application/octet-stream"}};
        response.body = std::get<runtime::RawBytes>(*answer);
    }
    return with_cors(std::move(response));
}

std::string run_callback_script(std::uint32_t id, std::string_view json_text) {
    // For example, a 20,000-byte object is converted, while a 20,000-byte string or a 500-byte
    // object is pasted into the script unchanged.
    bool structured = json_text.starts_with('{') || json_text.starts_with('[');
    bool use_parse = structured && json_text.size() > JSON_PARSE_THRESHOLD &&
                     escaped_literal_length(json_text) < MAX_LITERAL_LENGTH;
    std::string script = "window.";
    script += names::BRIDGE_INTERNALS;
    script += ".runCallback(" + std::to_string(id) + ", ";
    script += use_parse ? script_value_of_json(json_text) : std::string(json_text);
    script += ")";
    return script;
}

std::string json_text_of(runtime::SuccessBody const& body) {
    if (auto const* json = std::get_if<runtime::JsonText>(&body)) {
        return json->text;
    }
    // Raw bytes become a JSON array with one number per byte.
    return runtime::to_json_text(nlohmann::json(std::get<runtime::RawBytes>(body)));
}

} // namespace velmora::bridge

/*
 * Tests the two ways a page call is read. A custom-protocol request is read head first and then
 * body. A posted JSON message is read whole. valid_post builds a well-formed POST, and with_header
 * spoils or drops one header of it. parse_protocol_request chains parse_protocol_head and
 * read_protocol_body in protocol order. The cases check the decoded fields, the order in which
 * head errors are reported, the fact that no head error reads the body, how the content type picks
 * the body kind, and the error messages for malformed posted messages.
 */
#include "bridge/invoke_request.h"
#include "bridge/posted_message.h"
#include "support/request_body.h"

#include <gtest/gtest.h>

namespace velmora::bridge {
namespace {

// The URI path is percent-encoded, so it decodes to plugin:window|show. The Error header's leading
// plus sign still parses, giving 13.
ProtocolRequest valid_post() {
    return {
        .method = "POST",
        .uri = "ipc://localhost/plugin%3Awindow%7Cshow",
        .headers = {{"Content-Type", "application/json"},
                    {"Velmora-Invoke-Key", "key"},
                    {"Origin", "https://workbench.velmora.example"},
                    {"Velmora-Callback", "12"},
                    {"Velmora-Error", "+13"}},
        .read_body = body_of(R"({"a":1})"),
    };
}

// The call as the request protocol reads it once its key is accepted.
Result<InvokeRequest> parse_protocol_request(ProtocolRequest const& request) {
    PageAddresses pages;
    auto call = parse_protocol_head(request, pages);
    // A head error returns before read_body is called, so a bad head never costs a body read.
    if (!call) {
        return std::unexpected(call.error());
    }
    // The head's body_kind decides whether the bytes are parsed as JSON or kept raw.
    auto body = read_protocol_body(call->body_kind, request.read_body());
    if (!body) {
        return std::unexpected(body.error());
    }
    // The decoded body is moved into the request the head built, which is then returned.
    call->request.body = std::move(*body);
    return std::move(call->request);
}

// Drops every header whose name compares equal to name, then appends the new value at the end.
// nullopt leaves the header missing altogether.
ProtocolRequest with_header(std::string name, std::optional<std::string> value) {
    auto request = valid_post();
    std::erase_if(request.headers, [&](auto const& h) { return h.name == name; });
    if (value) {
        request.headers.emplace_back(name, *value);
    }
    return request;
}

TEST(InvokeRequest, ReadsAValidPost) {
    auto request = parse_protocol_request(valid_post());
    ASSERT_TRUE(request) << request.error().message;
    EXPECT_EQ(request->command, "plugin:window|show");
    EXPECT_EQ(request->callback, 12u);
    EXPECT_EQ(request->error, 13u);
    EXPECT_EQ(request->page_url.host(), "workbench.velmora.example");
    EXPECT_EQ(std::get<nlohmann::json>(request->body), nlohmann::json({{"a", 1}}));
    // find_header is queried with a lowercase name and still finds the header sent as
    // Velmora-Invoke-Key. The same value is also copied into invoke_key.
    EXPECT_EQ(find_header(request->headers, "velmora-invoke-key"), "key");
    EXPECT_EQ(request->invoke_key, "key");
}

TEST(InvokeRequest, ReportsTheFirstFailureInOrder) {
    struct Case {
        ProtocolRequest request;
        std::string message;
    };
    // Each case spoils one header. 4294967296 is 2^32, one past the largest u32, so it fails with
    // the same message as letters and a minus sign. text/plain gets a different message from the
    // malformed "application json".
    std::vector<Case> cases = {
        {with_header("Content-Type", "application json"), "unknown content type"},
        {with_header("Velmora-Invoke-Key", std::nullopt), "missing Velmora-Invoke-Key header"},
        {with_header("Velmora-Invoke-Key", "k\x01"),
         "Velmora-Invoke-Key header value must be a string"},
        {with_header("Origin", std::nullopt), "missing Origin header"},
        {with_header("Origin", "\xC3\xA9"), "Origin header value must be a string"},
        {with_header("Origin", "null"), "Origin header is not a valid URL"},
        {with_header("Velmora-Callback", std::nullopt), "missing Velmora-Callback header"},
        {with_header("Velmora-Callback", "abc"),
         "Velmora-Callback header value must be a numeric string"},
        {with_header("Velmora-Callback", "4294967296"),
         "Velmora-Callback header value must be a numeric string"},
        {with_header("Velmora-Callback", "-1"),
         "Velmora-Callback header value must be a numeric string"},
        {with_header("Velmora-Error", std::nullopt), "missing Velmora-Error header"},
        {with_header("Content-Type", "text/plain"), "content type text/plain is not implemented"},
    };
    // The invoke key is checked before the origin, and the origin before the callback.
    auto both = with_header("Origin", std::nullopt);
    std::erase_if(both.headers, [](auto const& h) { return h.name == "Velmora-Invoke-Key"; });
    cases.push_back({both, "missing Velmora-Invoke-Key header"});
    auto origin_first = with_header("Origin", std::nullopt);
    std::erase_if(origin_first.headers, [](auto const& h) { return h.name == "Velmora-Callback"; });
    cases.push_back({origin_first, "missing Origin header"});

    // Each case is bound by copy, so its read_body can be swapped for the failing reader without
    // touching the table.
    for (auto [request, message] : cases) {
        // None of these failures needs the body.
        request.read_body = [] {
            ADD_FAILURE() << "the body was read";
            return std::vector<std::uint8_t>{};
        };
        PageAddresses pages;
        auto parsed = parse_protocol_head(request, pages);
        // ASSERT_FALSE stops the test at the first case that parses, and the streamed message
        // names that case.
        ASSERT_FALSE(parsed) << message;
        EXPECT_EQ(parsed.error().message, message);
    }
}

TEST(InvokeRequest, ReadsTheHeadWithoutTheBody) {
    auto request = valid_post();
    // With read_body null, the head must parse without calling it.
    request.read_body = nullptr;
    PageAddresses pages;
    auto call = parse_protocol_head(request, pages);
    ASSERT_TRUE(call) << call.error().message;
    EXPECT_EQ(call->body_kind, BodyKind::Json);
    EXPECT_EQ(call->request.invoke_key, "key");
    // With no Content-Type header, the body kind falls back to Raw.
    EXPECT_EQ(parse_protocol_head(with_header("Content-Type", std::nullopt), pages)->body_kind,
              BodyKind::Raw);
}

TEST(InvokeRequest, ReadsTheBodyByContentType) {
    auto empty_json = valid_post();
    // An empty JSON body reads as an empty object, not a parse error.
    empty_json.read_body = body_of("");
    EXPECT_EQ(std::get<nlohmann::json>(parse_protocol_request(empty_json)->body),
              nlohmann::json::object());

    auto raw = with_header("Content-Type", std::nullopt);
    // Raw bodies come back byte for byte as read_body returned them.
    EXPECT_EQ(std::get<runtime::RawBytes>(parse_protocol_request(raw)->body), raw.read_body());

    // A content type with non-ASCII bytes is not refused; the body is just kept raw.
    auto not_ascii = with_header("Content-Type", "application/json\xC3\xA9");
    EXPECT_TRUE(std::holds_alternative<runtime::RawBytes>(parse_protocol_request(not_ascii)->body));

    // The JSON type is recognised regardless of case and with parameters after the semicolon.
    auto with_parameters = with_header("Content-Type", "Application/JSON; charset=utf-8");
    EXPECT_TRUE(
        std::holds_alternative<nlohmann::json>(parse_protocol_request(with_parameters)->body));

    auto broken = valid_post();
    broken.read_body = body_of("{x");
    auto parsed = parse_protocol_request(broken);
    ASSERT_FALSE(parsed);
    // A body that fails JSON parsing fails the whole request, and the parser's message is passed
    // on.
    EXPECT_NE(parsed.error().message.find("parse error"), std::string::npos);
}

TEST(InvokeRequest, DecodesTheCommandWithReplacementCharacters) {
    auto request = valid_post();
    // An escape that is not valid UTF-8 becomes the replacement character. The cut-off escape at
    // the end is kept as written.
    request.uri = "ipc://localhost/a%FFb%2";
    EXPECT_EQ(parse_protocol_request(request)->command, "a\xEF\xBF\xBD"
                                                        "b%2");
}

TEST(PostedMessage, ReadsEveryField) {
    // The command, callback, error, payload and invoke key sit at the top level. Extra headers and
    // the blocked flag are nested under options.
    auto message = read_posted_message(
        R"({"cmd":"plugin:app|version","callback":1,"error":2,"payload":{"x":[1]},)"
        R"("options":{"headers":{"Velmora-Channel-Id":"7"},"customProtocolIpcBlocked":true},)"
        R"("__VELMORA_INVOKE_KEY__":"k"})");
    ASSERT_TRUE(message) << message.error().message;
    EXPECT_EQ(message->command, "plugin:app|version");
    EXPECT_EQ(message->callback, 1u);
    EXPECT_EQ(message->error, 2u);
    EXPECT_EQ(message->payload, nlohmann::json({{"x", {1}}}));
    // Headers from options.headers are looked up with a lowercase name, as for protocol requests.
    EXPECT_EQ(find_header(message->headers, "velmora-channel-id"), "7");
    EXPECT_TRUE(message->custom_protocol_ipc_blocked);
    EXPECT_EQ(message->invoke_key, "k");
}

TEST(PostedMessage, RefusesWhatDoesNotRead) {
    struct Case {
        std::string text;
        std::string message;
    };
    // Each case lacks one required field or gives one field the wrong type or range. The message
    // names the field or the offending value, and -1 is refused as outside u32.
    std::vector<Case> cases = {
        {R"({"callback":1,"error":2,"payload":{},"__VELMORA_INVOKE_KEY__":"k"})",
         "missing field `cmd`"},
        {R"({"cmd":5,"callback":1,"error":2,"payload":{},"__VELMORA_INVOKE_KEY__":"k"})",
         "invalid type: integer `5`, expected a string"},
        {R"({"cmd":"c","callback":-1,"error":2,"payload":{},"__VELMORA_INVOKE_KEY__":"k"})",
         "invalid value: integer `-1`, expected u32"},
        {R"({"cmd":"c","callback":1,"error":2,"payload":{}})",
         "missing field `__VELMORA_INVOKE_KEY__`"},
        {R"({"cmd":"c","callback":1,"error":2,"__VELMORA_INVOKE_KEY__":"k"})",
         "missing field `payload`"},
    };
    for (auto const& [text, expected] : cases) {
        auto message = read_posted_message(text);
        ASSERT_FALSE(message) << text;
        EXPECT_EQ(message.error().message, expected);
    }
    // Text that is not JSON at all fails too; only the failure is checked, not its message.
    EXPECT_FALSE(read_posted_message("not json"));
}

} // namespace
} // namespace velmora::bridge

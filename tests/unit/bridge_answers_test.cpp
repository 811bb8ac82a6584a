/*
 * Tests how the bridge builds protocol answers and the scripts that deliver results to the page.
 * header() and body() read a ProtocolAnswer back, with "<absent>" marking a missing header. The
 * tests pin CORS headers on every kind of answer, and how an invoke answer sets status, content
 * type and the response header. They also pin the size above which a callback's structured
 * argument goes through JSON.parse, the sizes at which channel delivery parks a body instead of
 * inlining it, and the one-shot fetch from the channel data store.
 */
#include "bridge/answers.h"
#include "bridge/channel_delivery.h"

#include <gtest/gtest.h>

namespace velmora::bridge {
namespace {

// Turning a missing header into a sentinel string lets one EXPECT_EQ check both presence and
// value.
std::string header(ProtocolAnswer const& response, std::string_view name) {
    auto value = find_header(response.headers, name);
    return value ? std::string(*value) : "<absent>";
}

// Reads the body bytes as text for direct comparison.
std::string body(ProtocolAnswer const& response) {
    return {response.body.begin(), response.body.end()};
}

TEST(BridgeAnswers, EveryProtocolAnswerCarriesCors) {
    // All four kinds of answer are checked: options, method refusal, plain text, and invoke.
    for (auto const& response :
         {options_response(), method_not_allowed_response(), plain_text_response(500, "x"),
          invoke_response(runtime::json_answer(1))}) {
        EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(header(response, "Access-Control-Expose-Headers"), "Velmora-Response");
    }
    // Only the options answer is checked for the allow-headers wildcard.
    EXPECT_EQ(header(options_response(), "Access-Control-Allow-Headers"), "*");
    EXPECT_EQ(method_not_allowed_response().status, 405);
    EXPECT_EQ(body(method_not_allowed_response()), "only POST and OPTIONS are allowed");
}

TEST(BridgeAnswers, InvokeAnswersByKind) {
    auto error = invoke_response(runtime::error_answer("Command x not allowed by ACL"));
    // An error still gets status 200; the error shows only in the response header.
    EXPECT_EQ(error.status, 200);
    EXPECT_EQ(header(error, "Velmora-Response"), "error");
    EXPECT_EQ(header(error, "Content-Type"), "application/json");
    // The error value is JSON-encoded, so a string arrives wrapped in quotes.
    EXPECT_EQ(body(error), "\"Command x not allowed by ACL\"");

    auto json = invoke_response(runtime::json_answer({{"a", true}}));
    EXPECT_EQ(header(json, "Velmora-Response"), "ok");
    EXPECT_EQ(body(json), R"({"a":true})");

    // Raw bytes pass through unchanged as an octet stream.
    auto raw = invoke_response(runtime::SuccessBody{runtime::RawBytes{1, 2}});
    EXPECT_EQ(header(raw, "Content-Type"), "application/octet-stream");
    EXPECT_EQ(raw.body, (std::vector<std::uint8_t>{1, 2}));
}

TEST(BridgeAnswers, LargeStructuredValuesGoThroughJsonParse) {
    // Builds a text of exactly length bytes: length minus 2 ones between brackets, so
    // array_of(10240) is 10240 characters long.
    auto array_of = [](std::size_t length) {
        return "[" + std::string(length - 2, '1') + "]";
    };
    // A 10240-byte array is passed literally; one more byte and it is wrapped in JSON.parse.
    EXPECT_EQ(run_callback_script(3, array_of(10240)),
              "window.__VELMORA_BRIDGE__.runCallback(3, " + array_of(10240) + ")");
    EXPECT_EQ(run_callback_script(3, array_of(10241)),
              "window.__VELMORA_BRIDGE__.runCallback(3, JSON.parse('" + array_of(10241) + "'))");
    // A quoted string of 20002 bytes still goes in literally, so the JSON.parse wrapping applies
    // to arrays and objects and not to strings.
    std::string long_text = "\"" + std::string(20000, 'x') + "\"";
    EXPECT_EQ(run_callback_script(3, long_text),
              "window.__VELMORA_BRIDGE__.runCallback(3, " + long_text + ")");
    // Over the limit, the JSON text is put in single quotes. Each single quote gets a backslash
    // and each existing backslash is doubled, so \"q\" becomes \\"q\\".
    EXPECT_EQ(run_callback_script(1, R"({"k":"it's \"q\")" + std::string(10240, ' ') + "}"),
              "window.__VELMORA_BRIDGE__.runCallback(1, JSON.parse('{\"k\":\"it\\'s \\\\\"q\\\\\"" +
                  std::string(10240, ' ') + "}'))");
}

TEST(ChannelDelivery, SmallPayloadsGoInlineLargerOnesAreStored) {
    ChannelDataStore store;
    // 1023 raw bytes go inline as a Uint8Array.
    auto inline_raw = channel_delivery_script(5, runtime::RawBytes(1023, 7), store);
    EXPECT_TRUE(
        inline_raw.starts_with("window.__VELMORA_BRIDGE__.runCallback(5, new Uint8Array([7,7"));
    // 1024 raw bytes are parked, and the script fetches them under channel id 0, the first number
    // given out.
    auto stored_raw = channel_delivery_script(5, runtime::RawBytes(1024, 7), store);
    EXPECT_NE(
        stored_raw.find(
            R"(.invoke("plugin:__VELMORA_CHANNEL__|fetch", null, {"headers":{"Velmora-Channel-Id":"0"}}))"),
        std::string::npos);

    // 8189 characters plus two quotes make 8191 bytes of JSON, which still goes inline.
    std::string json_8191 = "\"" + std::string(8189, 'a') + "\"";
    EXPECT_EQ(channel_delivery_script(6, runtime::JsonText{json_8191}, store),
              "window.__VELMORA_BRIDGE__.runCallback(6, " + json_8191 + ")");
    std::string json_8192 = "\"" + std::string(8190, 'a') + "\"";
    // At 8192 bytes the JSON is parked; it gets id 1 because 0 is still held by the raw body.
    EXPECT_NE(channel_delivery_script(6, runtime::JsonText{json_8192}, store)
                  .find("\"Velmora-Channel-Id\":\"1\""),
              std::string::npos);
}

TEST(ChannelDelivery, AStoredBodyIsFetchedOnce) {
    ChannelDataStore store;
    auto number = store.store(runtime::JsonText{"[1]"});
    // A lowercase header name and a value with a leading plus are still accepted as the id.
    std::map<std::string, std::string> headers{
        {"velmora-channel-id", "+" + std::to_string(number)}};
    EXPECT_EQ(fetch_channel_data(headers, store), runtime::InvokeAnswer(runtime::JsonText{"[1]"}));
    // take removes the body, so a second fetch of the same number finds nothing.
    EXPECT_EQ(fetch_channel_data(headers, store), runtime::error_answer("data not found"));
    // An absent header and a value that is not a number give the same error.
    EXPECT_EQ(fetch_channel_data({}, store), runtime::error_answer("missing channel id header"));
    EXPECT_EQ(fetch_channel_data({{"velmora-channel-id", "x"}}, store),
              runtime::error_answer("missing channel id header"));
}

TEST(ChannelDelivery, TheCounterSkipsNumbersInUse) {
    ChannelDataStore store;
    EXPECT_EQ(store.store(runtime::JsonText{"0"}), 0u);
    EXPECT_EQ(store.store(runtime::JsonText{"1"}), 1u);
    ASSERT_TRUE(store.take(0));
    // With 0 freed and 1 still held, the next number is 2; the counter moves on and does not
    // return to the freed 0.
    EXPECT_EQ(store.store(runtime::JsonText{"2"}), 2u);
}

} // namespace
} // namespace velmora::bridge

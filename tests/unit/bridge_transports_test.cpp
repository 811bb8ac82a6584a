#include "bridge/transports.h"

#include "bridge/json_reading.h"
#include "bridge/posted_message.h"
#include "plugins/core/channel_plugin.h"
#include "support/fake_page_scripts.h"
#include "support/request_body.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace velmora::bridge {
namespace {

using nlohmann::json;
using testing::FakePageScripts;

// Twenty characters, the length make_invoke_key produces.
constexpr char KEY[] = "0123456789abcdefghij";
constexpr char LOCAL_PAGE[] = "velmora://localhost/index.html";
constexpr char REMOTE_PAGE[] = "https://workbench.velmora.example/app";
// The prefix of every callback script the page is sent.
constexpr char RUN[] = "window.__VELMORA_BRIDGE__.runCallback(";

// Answers each of its commands with what the test set for it, and keeps what it was called with.
class ProbePlugin final : public runtime::Plugin {
public:
    std::string_view name() const override { return "probe"; }
    bool handle(runtime::Invocation& call) override {
        // Only commands given an answer are taken; any other returns false and nothing is
        // recorded.
        auto found = answers.find(call.command);
        if (found == answers.end()) {
            return false;
        }
        calls.push_back(call.command);
        bodies.push_back(call.body);
        headers.push_back(call.headers);
        // Answers at once through the responder, so the callback script exists as soon as dispatch
        // returns.
        call.responder->respond(found->second);
        return true;
    }

    // Keyed by the name after the plugin prefix; "plugin:probe|ok" looks up "ok".
    std::map<std::string, runtime::InvokeAnswer> answers;
    std::vector<std::string> calls;
    std::vector<runtime::InvokeBody> bodies;
    std::vector<std::map<std::string, std::string>> headers;
};

// "[" + ones + "]" of exactly this many bytes.
std::string array_text(std::size_t length) {
    // Adds ",1" while the pair and the closing bracket still fit, then pads with spaces. For
    // length 10: "[1,1,1,1" is 8 bytes, one space brings it to 9 and "]" makes 10.
    std::string text = "[1";
    while (text.size() + 3 <= length) {
        text += ",1";
    }
    text += std::string(length - 1 - text.size(), ' ');
    return text + "]";
}

// The script a page gets when its answer was parked. It fetches the numbered body through the
// channel command, passes the response to the callback and logs a failure to the console.
std::string fetch_script(std::uint32_t callback, std::uint32_t number) {
    return R"(window.__VELMORA_BRIDGE__.invoke("plugin:__VELMORA_CHANNEL__|fetch", null, )"
           R"({"headers":{"Velmora-Channel-Id":")" +
           std::to_string(number) +
           R"("}}).then((response) => window.__VELMORA_BRIDGE__.runCallback()" +
           std::to_string(callback) + ", response)).catch(console.error)";
}

// The script that passes an argument straight to a callback.
std::string run_script(std::uint32_t id, std::string const& argument) {
    return RUN + std::to_string(id) + ", " + argument + ")";
}

class BridgeTransports : public ::testing::Test {
protected:
    // Admits every command for local pages; remote pages get nothing.
    AccessCheck admit_local = [](std::string const&, CallSite const&, OriginKind origin,
                                 config::Url const&) {
        // The decision depends only on the origin kind; the command, call site and URL are
        // ignored.
        return AccessDecision{.admitted = origin == OriginKind::Local, .app_manifest_flag = false};
    };
    ProbePlugin probe;
    ChannelDataStore store;
    // Reads from the same store the transports park bodies in, so what is parked here can be
    // fetched.
    plugins::ChannelPlugin channels{store};
    // Declared after probe, store and channels, so the plugins it is given already exist.
    Dispatcher dispatcher{
        KEY, *config::Url::parse("velmora://localhost"), admit_local, {&probe, &channels}};
    FakePageScripts pages{"main"};
    CallSite const site{"main", "main"};

    static std::string message(std::string const& command, bool blocked = false,
                               json headers = json::object()) {
        // Success goes to callback 11 and errors to callback 12. The blocked flag sits in the
        // options, and changes whether large answers may go on the channel. The key sits at the
        // top level of the text.
        json text = {{"cmd", command},
                     {"callback", 11},
                     {"error", 12},
                     {"payload", {{"x", 1}}},
                     {"options", {{"headers", headers}, {"customProtocolIpcBlocked", blocked}}},
                     {"__VELMORA_INVOKE_KEY__", KEY}};
        return text.dump();
    }

    void post(std::string const& text, std::string_view page = LOCAL_PAGE) {
        // Sends the text as from the local page by default, with the fixture's pages and store.
        handle_posted_message(text, page, site, dispatcher, pages, store);
    }

    std::vector<std::string> scripts() const { return pages.scripts_in("main"); }
};

TEST_F(BridgeTransports, PostedAnswersFollowTheAnswerTable) {
    // Each of these is about 9000 bytes: above the 8192-byte parking size but below the 10240-byte
    // JSON.parse size.
    std::string const big_array = array_text(9000);
    std::string const big_object = R"({"k":")" + std::string(9000, 'o') + R"("})";
    std::string const big_string = "\"" + std::string(9000, 's') + "\"";
    struct Case {
        std::string name;
        runtime::InvokeAnswer answer;
        bool blocked;
        std::string script;
        // The body parked for the page's fetch, when the answer went on the channel.
        std::optional<runtime::SuccessBody> stored;
    };
    // Errors always go inline to callback 12. Large arrays and objects are parked unless blocked,
    // but a large string is always inline. Small raw bytes arrive as an ArrayBuffer, 1024 raw
    // bytes are parked, and blocked raw bytes arrive as a plain number array.
    std::vector<Case> cases = {
        {"error", std::unexpected(json{{"code", 7}}), false, run_script(12, R"({"code":7})"), {}},
        {"error_blocked", std::unexpected(json("no")), true, run_script(12, "\"no\""), {}},
        {"array_on_channel", runtime::JsonText{big_array}, false, fetch_script(11, 0),
         runtime::JsonText{big_array}},
        {"object_on_channel", runtime::JsonText{big_object}, false, fetch_script(11, 0),
         runtime::JsonText{big_object}},
        {"array_blocked", runtime::JsonText{big_array}, true, run_script(11, big_array), {}},
        {"string", runtime::JsonText{big_string}, false, run_script(11, big_string), {}},
        {"number", runtime::JsonText{"42"}, false, run_script(11, "42"), {}},
        {"small_object", runtime::JsonText{R"({"a":1})"}, false, run_script(11, R"({"a":1})"), {}},
        {"raw_on_channel",
         runtime::RawBytes{1, 2, 255},
         false,
         run_script(11, "new Uint8Array([1,2,255]).buffer"),
         {}},
        {"large_raw_on_channel", runtime::RawBytes(1024, 9), false, fetch_script(11, 0),
         runtime::RawBytes(1024, 9)},
        {"raw_blocked", runtime::RawBytes{1, 2, 255}, true, run_script(11, "[1,2,255]"), {}},
    };
    for (auto const& item : cases) {
        SCOPED_TRACE(item.name);
        // A fresh store and page per case, so any parked body always gets number 0 and scripts
        // from earlier cases do not pile up.
        ChannelDataStore fresh_store;
        FakePageScripts fresh_pages{"main"};
        probe.answers = {{item.name, item.answer}};
        handle_posted_message(message("plugin:probe|" + item.name, item.blocked), LOCAL_PAGE, site,
                              dispatcher, fresh_pages, fresh_store);
        EXPECT_EQ(fresh_pages.scripts_in("main"), std::vector<std::string>{item.script});
        // take(0) yields the parked body, or nothing when the answer went inline.
        EXPECT_EQ(fresh_store.take(0), item.stored);
    }
}

TEST_F(BridgeTransports, TheFetchCommandNeverAnswersOnTheChannel) {
    // On the channel, a large fetched body would be parked again and never reach the page.
    std::string const big_array = array_text(9000);
    // The first two numbers from the fixture's store: 0 for the JSON body and 1 for the raw one.
    auto json_number = store.store(runtime::JsonText{big_array});
    auto raw_number = store.store(runtime::RawBytes(2000, 3));
    auto fetch = [&](std::uint32_t number) {
        return message("plugin:__VELMORA_CHANNEL__|fetch", false,
                       {{"Velmora-Channel-Id", std::to_string(number)}});
    };

    post(fetch(json_number));
    post(fetch(raw_number));
    // Fetching the first number again tests that a fetched body is gone.
    post(fetch(json_number));

    // Fetched raw bytes come back as a plain array of 2000 threes, not as a Uint8Array.
    std::string raw_array = "[3";
    for (int i = 1; i < 2000; ++i) {
        raw_array += ",3";
    }
    raw_array += "]";
    // Both large bodies come back inline. The repeat fetch is refused through the error callback.
    EXPECT_EQ(scripts(), (std::vector<std::string>{
                             run_script(11, big_array),
                             run_script(11, raw_array),
                             run_script(12, "\"data not found\""),
                         }));
    EXPECT_FALSE(store.take(0));
    EXPECT_FALSE(store.take(1));
    // Nothing is left in the store, and number 2 was never given out, so no fetched body was
    // parked again.
    EXPECT_FALSE(store.take(2));
}

TEST_F(BridgeTransports, LargeStructuredAnswersArePassedThroughJsonParse) {
    for (std::size_t length : {10240u, 10241u}) {
        SCOPED_TRACE(length);
        FakePageScripts fresh{"main"};
        std::string const text = array_text(length);
        probe.answers = {{"sized", runtime::JsonText{text}}};
        // The call is marked blocked so the array cannot be parked; only the JSON.parse size is in
        // play.
        handle_posted_message(message("plugin:probe|sized", true), LOCAL_PAGE, site, dispatcher,
                              fresh, store);
        std::string argument = length > 10240 ? "JSON.parse('" + text + "')" : text;
        EXPECT_EQ(fresh.scripts_in("main"), std::vector<std::string>{run_script(11, argument)});
    }
}

TEST_F(BridgeTransports, APostedTextThatDoesNotReadOnlyLogsTheReadersMessage) {
    probe.answers = {{"ok", runtime::json_answer(true)}};
    json without_command = json::parse(message("plugin:probe|ok"));
    without_command.erase("cmd");
    json wrong_callback = json::parse(message("plugin:probe|ok"));
    // A string where a number is expected.
    wrong_callback["callback"] = "11";
    // Hostile texts: a payload nested far too deep, and a text that is not UTF-8.
    std::string const deep = R"({"cmd":"plugin:probe|ok","callback":11,"error":12,"payload":)" +
                             std::string(300'000, '[') + std::string(300'000, ']') +
                             R"(,"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij"})";
    // The 0xFF byte inside the command string makes the text invalid UTF-8.
    std::string const not_utf8 = "{\"__VELMORA_INVOKE_KEY__\":\"0123456789abcdefghij\","
                                 "\"cmd\":\"plugin:probe|ok\xFF\",\"callback\":11,\"error\":12}";
    std::string const broken = R"({"__VELMORA_INVOKE_KEY__":"0123456789abcdefghij",not json)";
    // Each text carries the right key, so it passes the key check and fails only when read.
    for (std::string const& text :
         {broken, without_command.dump(), wrong_callback.dump(), deep, not_utf8}) {
        SCOPED_TRACE(text.substr(0, 100));
        FakePageScripts fresh{"main"};
        handle_posted_message(text, LOCAL_PAGE, site, dispatcher, fresh, store);
        auto reader_message = read_posted_message(text).error().message;
        // The only effect is one console.error carrying the reader's message as JSON; no callback
        // runs.
        EXPECT_EQ(fresh.evaluations(),
                  (std::vector<FakePageScripts::Evaluation>{
                      {"main", "console.error(" + runtime::to_json_text(reader_message) + ")"}}));
    }
    // Pins the exact wording of one reader message.
    EXPECT_EQ(read_posted_message(without_command.dump()).error().message, "missing field `cmd`");
    EXPECT_TRUE(probe.calls.empty());
}

TEST_F(BridgeTransports, APayloadAsDeepAsAllowedReachesThePluginWhole) {
    probe.answers = {{"ok", runtime::json_answer(true)}};
    // The envelope is the first level.
    std::size_t const depth = MAX_PAGE_JSON_DEPTH - 1;
    json text = json::parse(message("plugin:probe|ok"));
    text.erase("payload");
    std::string dumped = text.dump();
    // Position 1 is just after the opening brace, so the payload becomes the first field.
    dumped.insert(1,
                  R"("payload":)" + std::string(depth, '[') + "7" + std::string(depth, ']') + ",");
    post(dumped);
    ASSERT_EQ(probe.calls, std::vector<std::string>{"ok"});
    json const* inner = &std::get<json>(probe.bodies[0]);
    std::size_t levels = 0;
    // Unwraps one single-element array per level until the innermost value is reached.
    while (inner->is_array() && inner->size() == 1) {
        inner = &(*inner)[0];
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(*inner, json(7));
}

TEST_F(BridgeTransports, APostedCallReachesThePluginWithItsPayloadAndHeaders) {
    probe.answers = {{"ok", runtime::json_answer(true)}};
    post(message("plugin:probe|ok", false, {{"X-Trace", "abc"}}));
    ASSERT_EQ(probe.calls, std::vector<std::string>{"ok"});
    EXPECT_EQ(std::get<json>(probe.bodies[0]), json({{"x", 1}}));
    // Header names reach the plugin in lowercase.
    EXPECT_EQ(probe.headers[0], (std::map<std::string, std::string>{{"x-trace", "abc"}}));
    EXPECT_EQ(scripts(), std::vector<std::string>{run_script(11, "true")});
}

TEST_F(BridgeTransports, APostedCallFromARemotePageIsRefused) {
    probe.answers = {{"ok", runtime::json_answer(true)}};
    // A remote page is refused by the access check, and the refusal text goes to the error
    // callback.
    post(message("plugin:probe|ok"), REMOTE_PAGE);
    EXPECT_EQ(scripts(), std::vector<std::string>{
                             run_script(12, "\"Command plugin:probe|ok not allowed by ACL\"")});
    EXPECT_TRUE(probe.calls.empty());
}

TEST_F(BridgeTransports, APostedCallWithoutTheRunsKeyGetsNothing) {
    probe.answers = {{"ok", runtime::json_answer(true)}};
    json const call = json::parse(message("plugin:probe|ok"));
    json wrong_key = call;
    // Variants: a different key, no key, a key only inside the payload, and a second key field
    // with a wrong value after the right one.
    wrong_key["__VELMORA_INVOKE_KEY__"] = "01234567890123456789";
    json without_key = call;
    without_key.erase("__VELMORA_INVOKE_KEY__");
    json nested_key = without_key;
    nested_key["payload"] = {{"__VELMORA_INVOKE_KEY__", KEY}};
    std::string const overridden =
        call.dump().substr(0, call.dump().size() - 1) + R"(,"__VELMORA_INVOKE_KEY__":"x"})";
    ::testing::internal::CaptureStderr();
    for (std::string const& text :
         {wrong_key.dump(), without_key.dump(), nested_key.dump(), overridden,
          std::string("{not json"), std::string("[]"), std::string("\0")}) {
        post(text);
    }
    std::string errors = ::testing::internal::GetCapturedStderr();
    // Unlike a read failure, a wrong key makes nothing run in the page, not even console.error.
    EXPECT_TRUE(pages.evaluations().empty());
    EXPECT_TRUE(probe.calls.empty());
    // Dropped calls in one second share one line.
    EXPECT_EQ(errors, "bridge: a call with a wrong invoke key was dropped\n");
}

TEST_F(BridgeTransports, AMessageFromAWebViewThatIsGoneIsDropped) {
    probe.answers = {{"ok", runtime::json_answer(true)}};
    // With the webview gone, neither a good call nor an unreadable text is passed on or logged to
    // the page.
    pages.remove_webview("main");
    post(message("plugin:probe|ok"));
    post("{not json");
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_TRUE(pages.evaluations().empty());
}

// The request protocol.

std::string header(ProtocolAnswer const& answer, std::string_view name) {
    // Same sentinel lookup as in the answers tests, kept local to this file.
    auto value = find_header(answer.headers, name);
    return value ? std::string(*value) : "<absent>";
}

std::string body(ProtocolAnswer const& answer) {
    return {answer.body.begin(), answer.body.end()};
}

ProtocolRequest ipc_post(std::string const& command, std::string const& origin,
                         std::string key = KEY) {
    std::string const body = R"({"x":2})";
    return {.method = "POST",
            .uri = "ipc://localhost/" + command,
            .headers = {{"Content-Type", "application/json"},
                        {"Velmora-Invoke-Key", std::move(key)},
                        {"Origin", origin},
                        {"Velmora-Callback", "1"},
                        {"Velmora-Error", "2"},
                        {"X-Trace", "t"}},
            .read_body = body_of(body)};
}

// Reuses the dispatcher, plugins and store of the posted-message fixture.
class IpcProtocol : public BridgeTransports {
protected:
    // The answers the request got; a request that is never finished has none.
    std::vector<ProtocolAnswer> answers_to(ProtocolRequest const& request) {
        // Collects every answer passed back; an empty list means the request was never finished.
        std::vector<ProtocolAnswer> answers;
        handle_ipc_request(request, site, dispatcher,
                           [&](ProtocolAnswer answer) { answers.push_back(std::move(answer)); });
        return answers;
    }

    static void expect_cors(ProtocolAnswer const& answer) {
        EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(header(answer, "Access-Control-Expose-Headers"), "Velmora-Response");
    }
};

TEST_F(IpcProtocol, NothingOfTheBodyIsReadBeforeTheKeyMatches) {
    probe.answers = {{"ok", runtime::json_answer(true)}};
    ::testing::internal::CaptureStderr();
    // A different key, an empty key and a key one character short.
    for (std::string key : {"01234567890123456789", "", "0123456789abcdefghi"}) {
        auto request = ipc_post("plugin%3Aprobe%7Cok", LOCAL_PAGE, key);
        // Fails the test if reached: the key must be checked before the body is read.
        request.read_body = [] {
            ADD_FAILURE() << "the body of a call with a wrong key was read";
            return std::vector<std::uint8_t>{'{', 'x'};
        };
        EXPECT_TRUE(answers_to(request).empty());
    }
    std::string errors = ::testing::internal::GetCapturedStderr();
    // Three rejected keys produce one log line.
    EXPECT_EQ(errors, "bridge: a call with a wrong invoke key was dropped\n");
    EXPECT_TRUE(probe.calls.empty());
}

TEST_F(IpcProtocol, TheChannelFetchReadsNoBody) {
    // Sent from a remote page, which also shows that the fetch passes the access check.
    auto request = ipc_post("plugin%3A__VELMORA_CHANNEL__%7Cfetch", REMOTE_PAGE);
    request.read_body = [] {
        ADD_FAILURE() << "the body of a channel fetch was read";
        return std::vector<std::uint8_t>{};
    };
    // An id that was never stored.
    request.headers.emplace_back("Velmora-Channel-Id", "99");
    auto answers = answers_to(request);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(body(answers[0]), "\"data not found\"");
}

TEST_F(IpcProtocol, OptionsAllowsEveryHeader) {
    auto request = ipc_post("plugin%3Aprobe%7Cok", LOCAL_PAGE);
    request.method = "OPTIONS";
    auto answers = answers_to(request);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 200);
    EXPECT_EQ(header(answers[0], "Access-Control-Allow-Headers"), "*");
    EXPECT_TRUE(answers[0].body.empty());
    expect_cors(answers[0]);
    EXPECT_TRUE(probe.calls.empty());
}

TEST_F(IpcProtocol, OtherMethodsThanPostAndOptionsAreRefused) {
    probe.answers = {{"ok", runtime::json_answer(true)}};
    // The method match is case-sensitive, so "post" is refused too.
    for (auto const* method : {"GET", "PUT", "DELETE", "post"}) {
        SCOPED_TRACE(method);
        auto request = ipc_post("plugin%3Aprobe%7Cok", LOCAL_PAGE);
        request.method = method;
        auto answers = answers_to(request);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].status, 405);
        EXPECT_EQ(header(answers[0], "Content-Type"), "text/plain");
        EXPECT_EQ(body(answers[0]), "only POST and OPTIONS are allowed");
        expect_cors(answers[0]);
    }
    EXPECT_TRUE(probe.calls.empty());
}

TEST_F(IpcProtocol, APostThatDoesNotParseGetsTheMessageWithStatus500) {
    probe.answers = {{"ok", runtime::json_answer(true)}};
    auto request = ipc_post("plugin%3Aprobe%7Cok", LOCAL_PAGE);
    // Without an Origin the request cannot be read, so it fails before dispatch.
    std::erase_if(request.headers, [](auto const& h) { return h.name == "Origin"; });
    auto answers = answers_to(request);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 500);
    EXPECT_EQ(header(answers[0], "Content-Type"), "text/plain");
    EXPECT_EQ(body(answers[0]), "missing Origin header");
    expect_cors(answers[0]);
    EXPECT_TRUE(probe.calls.empty());
}

TEST_F(IpcProtocol, ABodyNestedTooDeepIsAParseFailure) {
    probe.answers = {{"ok", runtime::json_answer(true)}};
    auto request = ipc_post("plugin%3Aprobe%7Cok", LOCAL_PAGE);
    std::string const deep(300'000, '[');
    request.read_body = body_of(deep);
    auto answers = answers_to(request);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, 500);
    EXPECT_EQ(header(answers[0], "Content-Type"), "text/plain");
    // The reader stops at the 129th bracket, byte offset 128, and the status 500 text names the
    // limit.
    EXPECT_EQ(body(answers[0]), "JSON nested deeper than 128 levels at byte 128");
    expect_cors(answers[0]);
    EXPECT_TRUE(probe.calls.empty());
}

TEST_F(IpcProtocol, AGoodPostIsAnsweredWithTheResponseHeader) {
    probe.answers = {{"ok", runtime::json_answer({{"done", true}})},
                     {"bytes", runtime::SuccessBody{runtime::RawBytes{4, 5}}}};
    struct Case {
        std::string command, origin;
        std::string response, content_type, body;
    };
    // A local call succeeds as JSON or as raw bytes. A remote call is refused with status 200 and
    // the error response header, not with an HTTP error.
    std::vector<Case> cases = {
        {"plugin%3Aprobe%7Cok", LOCAL_PAGE, "ok", "application/json", R"({"done":true})"},
        {"plugin%3Aprobe%7Cbytes", LOCAL_PAGE, "ok", "application/octet-stream", "\x04\x05"},
        {"plugin%3Aprobe%7Cok", REMOTE_PAGE, "error", "application/json",
         "\"Command plugin:probe|ok not allowed by ACL\""},
    };
    for (auto const& item : cases) {
        SCOPED_TRACE(item.command + " from " + item.origin);
        auto answers = answers_to(ipc_post(item.command, item.origin));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].status, 200);
        EXPECT_EQ(header(answers[0], "Velmora-Response"), item.response);
        EXPECT_EQ(header(answers[0], "Content-Type"), item.content_type);
        EXPECT_EQ(body(answers[0]), item.body);
        expect_cors(answers[0]);
    }
    // The probe ran only for the two local calls, and got the request body and lowercased headers.
    ASSERT_EQ(probe.calls, (std::vector<std::string>{"ok", "bytes"}));
    EXPECT_EQ(std::get<json>(probe.bodies[0]), json({{"x", 2}}));
    EXPECT_EQ(probe.headers[0].at("x-trace"), "t");
}

TEST_F(IpcProtocol, TheFetchCommandNeedsNoGrant) {
    auto number = store.store(runtime::JsonText{"[7]"});
    struct Case {
        std::optional<std::string> channel_id;
        std::string response, body;
    };
    // An absent or empty id gives the missing-header error and an unknown id gives not found. A
    // stored id is answered once and then not found.
    std::vector<Case> cases = {
        {std::nullopt, "error", "\"missing channel id header\""},
        {"", "error", "\"missing channel id header\""},
        {"9", "error", "\"data not found\""},
        {std::to_string(number), "ok", "[7]"},
        {std::to_string(number), "error", "\"data not found\""},
    };
    for (auto const& item : cases) {
        SCOPED_TRACE(item.channel_id.value_or("<absent>"));
        // From a remote page, which the access check refuses for other commands.
        auto request = ipc_post("plugin%3A__VELMORA_CHANNEL__%7Cfetch", REMOTE_PAGE);
        if (item.channel_id) {
            request.headers.emplace_back("Velmora-Channel-Id", *item.channel_id);
        }
        auto answers = answers_to(request);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(header(answers[0], "Velmora-Response"), item.response);
        EXPECT_EQ(body(answers[0]), item.body);
    }
}

TEST_F(IpcProtocol, AWrongKeyLeavesTheRequestUnanswered) {
    probe.answers = {{"ok", runtime::json_answer(true)}};
    ::testing::internal::CaptureStderr();
    // A wrong key gets no answer at all, so the request is left open; the log line is captured
    // only to keep it out of the output.
    auto answers = answers_to(ipc_post("plugin%3Aprobe%7Cok", LOCAL_PAGE, "not-the-key"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(probe.calls.empty());
}

} // namespace
} // namespace velmora::bridge

// A page of the local origin calling through the shell's own permission tables: the real shell
// shows only the remote page, so these paths are reached here, with the real authority, the real
// dispatcher and transports, and the channel plugin.
#include "bridge/transports.h"

#include "config/compiled_app.h"
#include "platform/system.h"
#include "plugins/core/channel_plugin.h"
#include "support/fake_asset_table.h"
#include "support/fake_page_scripts.h"
#include "support/request_body.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace velmora::bridge {
namespace {

using nlohmann::json;

constexpr char KEY[] = "kF8#2m.Qx!0aZ9w<b3Tp";
constexpr char LOCAL_PAGE[] = "velmora://localhost/index.html";
constexpr std::uint32_t CALLBACK_ID = 21;
constexpr std::uint32_t ERROR_ID = 22;

// Stands in for the window plugin: answers the commands the test gives it and records the calls.
class RecordingWindowPlugin final : public runtime::Plugin {
public:
    std::string_view name() const override { return "window"; }
    bool handle(runtime::Invocation& call) override {
        auto found = answers.find(call.command);
        if (found == answers.end()) {
            return false;
        }
        calls.push_back(call.command + " from " + call.window_label + "/" + call.webview_label);
        call.responder->respond(found->second);
        return true;
    }

    std::map<std::string, runtime::InvokeAnswer> answers;
    std::vector<std::string> calls;
};

// A JSON array of ones, exactly this many bytes long.
std::string array_of_length(std::size_t length) {
    std::string text = "[1";
    while (text.size() + 3 <= length) {
        text += ",1";
    }
    return text + std::string(length - 1 - text.size(), ' ') + "]";
}

std::string text_of(std::vector<std::uint8_t> const& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::string header(ProtocolAnswer const& answer, std::string_view name) {
    auto value = find_header(answer.headers, name);
    return value ? std::string(*value) : "<absent>";
}

class LocalPageBridge : public ::testing::Test {
protected:
    LocalPageBridge() { window.answers = {{"show", runtime::json_answer(nullptr)}}; }

    // The same question the bridge host asks the application's authority.
    AccessDecision check(std::string const& command, CallSite const& site, OriginKind origin,
                         config::Url const& page_url) const {
        config::CallOrigin call_origin = config::LocalOrigin{};
        if (origin == OriginKind::Remote) {
            call_origin = config::RemoteOrigin{page_url};
        }
        auto access = app.permissions->resolve_command_access(command, site.window_label,
                                                              site.webview_label, call_origin);
        return {.admitted = access.grants.has_value(),
                .app_manifest_flag = access.app_manifest_flag};
    }

    // The answer to a request-protocol POST from the local page; none when it was left open.
    std::optional<ProtocolAnswer> request(std::string const& encoded_command,
                                          CallSite const& site = {"main", "main"},
                                          std::optional<std::string> channel_id = std::nullopt) {
        ProtocolRequest post{.method = "POST",
                             .uri = "ipc://localhost/" + encoded_command,
                             .headers = {{"Content-Type", "application/json"},
                                         {"Velmora-Invoke-Key", KEY},
                                         {"Origin", "velmora://localhost"},
                                         {"Velmora-Callback", std::to_string(CALLBACK_ID)},
                                         {"Velmora-Error", std::to_string(ERROR_ID)}},
                             .read_body = body_of("{}")};
        if (channel_id) {
            post.headers.emplace_back("Velmora-Channel-Id", *channel_id);
        }
        std::optional<ProtocolAnswer> answer;
        handle_ipc_request(post, site, dispatcher,
                           [&](ProtocolAnswer a) { answer = std::move(a); });
        return answer;
    }

    // The scripts the posted call left in the page.
    std::vector<std::string> post(std::string const& command,
                                  CallSite const& site = {"main", "main"}) {
        testing::FakePageScripts pages{site.webview_label};
        json message = {{"cmd", command},
                        {"callback", CALLBACK_ID},
                        {"error", ERROR_ID},
                        {"payload", json::object()},
                        {"options", {{"headers", json::object()}}},
                        {"__VELMORA_INVOKE_KEY__", KEY}};
        handle_posted_message(message.dump(), LOCAL_PAGE, site, dispatcher, pages, store);
        return pages.scripts_in(site.webview_label);
    }

    static std::string run_callback(std::uint32_t id, std::string const& value) {
        return "window.__VELMORA_BRIDGE__.runCallback(" + std::to_string(id) + ", " + value + ")";
    }

    config::CompiledApp app =
        config::build_compiled_app(std::make_unique<testing::FakeAssetTable>());
    RecordingWindowPlugin window;
    ChannelDataStore store;
    plugins::ChannelPlugin channels{store};
    Dispatcher dispatcher{
        KEY,
        *config::Url::parse(platform::local_origin()),
        [this](std::string const& command, CallSite const& site, OriginKind origin,
               config::Url const& page_url) { return check(command, site, origin, page_url); },
        {&window, &channels}};
};

TEST_F(LocalPageBridge, TheTablesAdmitAndRefuseOnBothTransports) {
    struct Case {
        std::string command, encoded;
        CallSite site;
        bool success;
        std::string answer;
    };
    std::vector<Case> const cases = {
        {"plugin:window|show", "plugin%3Awindow%7Cshow", {"main", "main"}, true, "null"},
        // The allowed table lacks it.
        {"plugin:window|close",
         "plugin%3Awindow%7Cclose",
         {"main", "main"},
         false,
         "\"Command plugin:window|close not allowed by ACL\""},
        // The grants are for window "main" only.
        {"plugin:window|show",
         "plugin%3Awindow%7Cshow",
         {"other", "other"},
         false,
         "\"Command plugin:window|show not allowed by ACL\""},
        // No gate for a local page's own commands, and the application handles none.
        {"x", "x", {"main", "main"}, false, "\"Command x not found\""},
    };
    for (auto const& item : cases) {
        SCOPED_TRACE(item.command + " in window " + item.site.window_label);
        auto answer = request(item.encoded, item.site);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(header(*answer, "Velmora-Response"), item.success ? "ok" : "error");
        EXPECT_EQ(text_of(answer->body), item.answer);

        EXPECT_EQ(post(item.command, item.site),
                  std::vector<std::string>{
                      run_callback(item.success ? CALLBACK_ID : ERROR_ID, item.answer)});
    }
    EXPECT_EQ(window.calls,
              (std::vector<std::string>{"show from main/main", "show from main/main"}));
}

TEST_F(LocalPageBridge, ALargePostedAnswerIsFetchedOnceFromTheChannelStore) {
    std::string const body = array_of_length(20000);
    window.answers = {{"inner_size", runtime::JsonText{body}}};

    auto scripts = post("plugin:window|inner_size");

    // The page is told to fetch the parked body and hand it to the call's own callback.
    ASSERT_EQ(scripts.size(), 1u);
    std::string const& script = scripts[0];
    std::string const fetch_call =
        R"(window.__VELMORA_BRIDGE__.invoke("plugin:__VELMORA_CHANNEL__|fetch", null, )"
        R"({"headers":{"Velmora-Channel-Id":")";
    ASSERT_TRUE(script.starts_with(fetch_call)) << script;
    auto number_end = script.find('"', fetch_call.size());
    ASSERT_NE(number_end, std::string::npos);
    std::string const number = script.substr(fetch_call.size(), number_end - fetch_call.size());
    EXPECT_EQ(script.substr(number_end),
              "\"}}).then((response) => window.__VELMORA_BRIDGE__.runCallback(" +
                  std::to_string(CALLBACK_ID) + ", response)).catch(console.error)");
    EXPECT_EQ(script.find(body), std::string::npos);

    // The page's fetch goes by the request protocol, as its bridge sends it.
    auto first = request("plugin%3A__VELMORA_CHANNEL__%7Cfetch", {"main", "main"}, number);
    ASSERT_TRUE(first);
    EXPECT_EQ(header(*first, "Velmora-Response"), "ok");
    EXPECT_EQ(header(*first, "Content-Type"), "application/json");
    EXPECT_EQ(text_of(first->body), body);

    auto again = request("plugin%3A__VELMORA_CHANNEL__%7Cfetch", {"main", "main"}, number);
    ASSERT_TRUE(again);
    EXPECT_EQ(header(*again, "Velmora-Response"), "error");
    EXPECT_EQ(text_of(again->body), "\"data not found\"");
}

} // namespace
} // namespace velmora::bridge

/*
 * Tests how Dispatcher gates bridge calls: by invoke key, by an access check on command and
 * origin, and by routing to a plugin through the group named after "plugin:". The fixture builds a
 * dispatcher with a fixed key, a local base URL, a lambda access check and one plugin that answers
 * only "show". answer_to sends one call from window and webview "main". It returns the recorded
 * answer text, or a marker when nothing responded.
 */
#include "bridge/dispatcher.h"

#include <gtest/gtest.h>

namespace velmora::bridge {
namespace {

// Keeps every answer in order, so a dropped call leaves the list empty.
struct RecordingResponder final : runtime::Responder {
    void respond(runtime::InvokeAnswer answer) override { answers.push_back(std::move(answer)); }
    std::vector<runtime::InvokeAnswer> answers;
};

struct EchoPlugin final : runtime::Plugin {
    std::string_view name() const override { return "window"; }
    bool handle(runtime::Invocation& call) override {
        // Returning false reports the command as unknown to this plugin, which produces the
        // "Command missing not found" answer.
        if (call.command != "show") {
            return false;
        }
        // Records the labels, so the test can check that the call site arrived intact and that
        // only one call got through.
        seen.push_back(call.window_label + "/" + call.webview_label);
        grants_seen = call.grants.size();
        call.responder->respond(runtime::json_answer(nullptr));
        return true;
    }
    std::vector<std::string> seen;
    std::size_t grants_seen = 0;
};

config::Url url(std::string_view text) {
    return *config::Url::parse(text);
}

class DispatcherTest : public ::testing::Test {
protected:
    // Admits exactly "plugin:window|show" and "plugin:window|missing" for local pages.
    AccessCheck access = [this](std::string const& command, CallSite const&, OriginKind origin,
                                config::Url const&) {
        // Only local pages are admitted, and only for three commands. plugin:nothing|x is admitted
        // so that the path for an unregistered plugin can be reached.
        bool admitted = origin == OriginKind::Local &&
                        (command == "plugin:window|show" || command == "plugin:window|missing" ||
                         command == "plugin:nothing|x");
        std::vector<config::PermissionGrant> grants;
        if (admitted) {
            grants.push_back({.origin = config::LocalOrigin{},
                              .window_labels = {},
                              .webview_labels = {},
                              .scope = {}});
        }
        // manifest_flag is read each time the check runs, so a test can change it after the
        // dispatcher is built.
        return AccessDecision{admitted, manifest_flag, std::move(grants)};
    };
    bool manifest_flag = false;
    EchoPlugin plugin;
    // Declaration order matters: access and plugin are initialised before dispatcher, which is
    // built from them.
    Dispatcher dispatcher{"right-key", url("velmora://localhost"), access, {&plugin}};

    std::string answer_to(std::string command, std::string page, std::string key = "right-key") {
        auto responder = std::make_shared<RecordingResponder>();
        dispatcher.dispatch({.command = std::move(command),
                             .callback = 1,
                             .error = 2,
                             .page_url = url(page),
                             .body = nlohmann::json::object(),
                             .headers = {},
                             .invoke_key = std::move(key)},
                            {"main", "main"}, responder);
        if (responder->answers.empty()) {
            return "<no answer>";
        }
        auto const& answer = responder->answers.front();
        // A successful answer holds JSON text. An error holds a JSON string read with
        // get<std::string>, so error texts come back without quotes.
        return answer ? std::get<runtime::JsonText>(*answer).text
                      : answer.error().get<std::string>();
    }
};

TEST_F(DispatcherTest, RefusesAndDispatchesByTheGate) {
    constexpr auto REMOTE = "https://workbench.velmora.example/app";
    constexpr auto LOCAL = "velmora://localhost/index.html";
    struct Case {
        std::string command, page, answer;
    };
    // The ACL check comes before plugin lookup, so plugin:nosuch from a remote page is refused
    // while plugin:nothing from a local page reaches the lookup. A local greet passes the check
    // with the flag off and is only not found. The channel fetch from a remote page passes the
    // check without being admitted, but with an extra "|x" it is refused.
    std::vector<Case> cases = {
        {"plugin:window|show", REMOTE, "Command plugin:window|show not allowed by ACL"},
        {"plugin:nosuch|thing", REMOTE, "Command plugin:nosuch|thing not allowed by ACL"},
        {"plugin:window|close", LOCAL, "Command plugin:window|close not allowed by ACL"},
        {"plugin:window|show", LOCAL, "null"},
        {"plugin:window|missing", LOCAL, "Command missing not found"},
        {"plugin:nothing|x", LOCAL, "plugin nothing not found"},
        {"greet", LOCAL, "Command greet not found"},
        {"greet", REMOTE, "Command greet not allowed by ACL"},
        {"plugin:__VELMORA_CHANNEL__|fetch", REMOTE, "plugin __VELMORA_CHANNEL__ not found"},
        {"plugin:__VELMORA_CHANNEL__|fetch|x", REMOTE,
         "Command plugin:__VELMORA_CHANNEL__|fetch|x not allowed by ACL"},
    };
    for (auto const& [command, page, answer] : cases) {
        EXPECT_EQ(answer_to(command, page), answer) << command << " from " << page;
    }
    // Only the local show call reached the plugin.
    EXPECT_EQ(plugin.seen, std::vector<std::string>{"main/main"});
    // The grants that admitted the call travel with it.
    EXPECT_EQ(plugin.grants_seen, 1u);
}

TEST_F(DispatcherTest, TheManifestFlagGatesTheApplicationsOwnCommands) {
    // With the flag set, the check's refusal also applies to a plain command from a local page,
    // instead of it being reported as not found.
    manifest_flag = true;
    EXPECT_EQ(answer_to("greet", "velmora://localhost/"), "Command greet not allowed by ACL");
}

TEST_F(DispatcherTest, AWrongKeyGetsNoAnswerAndOneLineWithoutTheKeys) {
    // The dispatcher reports on standard error, which is captured so the exact output can be
    // checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(answer_to("plugin:window|show", "velmora://localhost/", "wrong-key"), "<no answer>");
    // A key that is a prefix of the right one is also rejected.
    EXPECT_EQ(answer_to("plugin:window|show", "velmora://localhost/", "right-ke"), "<no answer>");
    std::string errors = testing::internal::GetCapturedStderr();
    // The second falls within the same second as the first, so it waits for the next line.
    EXPECT_EQ(errors, "bridge: a call with a wrong invoke key was dropped\n");
    // Neither the right key nor the wrong key may appear in the log.
    EXPECT_EQ(errors.find("right"), std::string::npos);
    EXPECT_EQ(errors.find("wrong-key"), std::string::npos);
    EXPECT_TRUE(plugin.seen.empty());
}

} // namespace
} // namespace velmora::bridge

/*
 * Tests channels read from a "__CHANNEL__:ID" argument. Each channel sends its messages to its own
 * web view as runCallback scripts, numbers each message and closes with an end record. A large
 * message is parked in the ChannelDataStore, and the page gets only a header naming the stored
 * entry. The channel plugin's fetch command serves that entry once. Nothing is sent or parked once
 * the web view is gone. Only strings in the exact channel format, with an id that fits in 32 bits,
 * read as channels.
 */
#include "bridge/page_channel.h"

#include "plugins/core/channel_plugin.h"
#include "support/fake_page_scripts.h"
#include "support/queued_app_context.h"

#include <gtest/gtest.h>

namespace velmora::bridge {
namespace {

using nlohmann::json;
using testing::FakePageScripts;

// Builds the script the page should receive for a callback id, with the JSON argument pasted in as
// text.
std::string run_script(std::uint32_t id, std::string const& argument) {
    return "window.__VELMORA_BRIDGE__.runCallback(" + std::to_string(id) + ", " + argument + ")";
}

TEST(PageChannel, NumbersItsMessagesAndClosesWithTheCount) {
    FakePageScripts pages{"main", "other"};
    ChannelDataStore store;
    auto channel = read_channel_argument("__CHANNEL__:42", "main", pages, store);
    ASSERT_TRUE(channel) << channel.error().message;
    EXPECT_EQ((*channel)->id(), 42u);

    (*channel)->send("first");
    (*channel)->send({{"n", 2}});
    (*channel)->send(nullptr);
    (*channel)->close();

    // Each send takes the next index from 0. Close adds an end record whose index, 3 here, equals
    // the number of messages sent. Keys come out in alphabetical order because nlohmann::json
    // objects sort them.
    EXPECT_EQ(pages.scripts_in("main"), (std::vector<std::string>{
                                            run_script(42, R"({"index":0,"message":"first"})"),
                                            run_script(42, R"({"index":1,"message":{"n":2}})"),
                                            run_script(42, R"({"index":2,"message":null})"),
                                            run_script(42, R"({"end":true,"index":3})"),
                                        }));
    // Only the web view the channel was read for receives scripts.
    EXPECT_TRUE(pages.scripts_in("other").empty());
}

TEST(PageChannel, ALargeMessageIsParkedForTheFetchCommandWhichServesItOnce) {
    FakePageScripts pages{"main"};
    ChannelDataStore store;
    auto channel = read_channel_argument("__CHANNEL__:7", "main", pages, store);
    ASSERT_TRUE(channel);
    std::string const text(9000, 'x');
    (*channel)->send(text);
    ASSERT_EQ(pages.scripts_in("main").size(), 1u);
    // The 9000-character text is not in the script; the page gets only a header naming stored
    // entry "0".
    EXPECT_NE(pages.scripts_in("main")[0].find(R"({"headers":{"Velmora-Channel-Id":"0"}})"),
              std::string::npos);

    plugins::ChannelPlugin plugin(store);
    // Calls the plugin with the entry id under the lowercase header name. It returns the single
    // recorded answer, or nothing when the plugin does not handle the command.
    auto fetch = [&](std::string command) {
        auto responder = std::make_shared<testing::RecordingResponder>();
        runtime::Invocation call{.command = std::move(command),
                                 .body = json(nullptr),
                                 .headers = {{"velmora-channel-id", "0"}},
                                 .window_label = "main",
                                 .webview_label = "main",
                                 .responder = responder};
        bool handled = plugin.handle(call);
        auto answers = responder->answers();
        EXPECT_EQ(answers.size(), handled ? 1u : 0u);
        return answers.empty() ? std::optional<runtime::InvokeAnswer>{} : answers.front();
    };
    EXPECT_EQ(plugin.name(), "__VELMORA_CHANNEL__");
    EXPECT_EQ(fetch("fetch"), runtime::InvokeAnswer(
                                  runtime::JsonText{json{{"index", 0}, {"message", text}}.dump()}));
    // The first fetch took the entry, so a second fetch of id 0 is answered with an error.
    EXPECT_EQ(fetch("fetch"), runtime::error_answer("data not found"));
    // fetch_all is not handled, so no answer is recorded and the lambda returns nothing.
    EXPECT_FALSE(fetch("fetch_all").has_value());
}

TEST(PageChannel, SendsNothingAndParksNothingForAWebViewThatIsGone) {
    FakePageScripts pages{"main"};
    ChannelDataStore store;
    auto channel = read_channel_argument("__CHANNEL__:3", "main", pages, store);
    ASSERT_TRUE(channel);
    pages.remove_webview("main");

    (*channel)->send(std::string(9000, 'x'));
    (*channel)->send("small");
    (*channel)->close();
    // The raw-bytes path also sends nothing to the removed web view.
    send_on_callback_channel(3, "main", runtime::RawBytes(4096, 1), pages, store);

    EXPECT_TRUE(pages.evaluations().empty());
    // Neither the large text nor the raw bytes left an entry under id 0 or 1.
    EXPECT_FALSE(store.take(0));
    EXPECT_FALSE(store.take(1));
}

TEST(PageChannel, ReadsOnlyChannelTextsAsChannels) {
    FakePageScripts pages{"main"};
    ChannelDataStore store;
    struct Case {
        json value;
        std::optional<std::uint32_t> id;
    };
    // 4294967295 is the largest uint32 id; one more overflows and is refused. An empty id, a sign,
    // trailing characters, a lower-case prefix, a leading space and every non-string JSON value
    // are refused too.
    std::vector<Case> cases = {
        {"__CHANNEL__:0", 0u},
        {"__CHANNEL__:4294967295", 4294967295u},
        {"__CHANNEL__:", std::nullopt},
        {"__CHANNEL__:4294967296", std::nullopt},
        {"__CHANNEL__:-1", std::nullopt},
        {"__CHANNEL__:1x", std::nullopt},
        {"__channel__:1", std::nullopt},
        {" __CHANNEL__:1", std::nullopt},
        {"12", std::nullopt},
        {12, std::nullopt},
        {nullptr, std::nullopt},
        {json{{"id", 1}}, std::nullopt},
    };
    for (auto const& [value, id] : cases) {
        SCOPED_TRACE(value.dump());
        auto channel = read_channel_argument(value, "main", pages, store);
        if (id) {
            ASSERT_TRUE(channel) << channel.error().message;
            EXPECT_EQ((*channel)->id(), *id);
            continue;
        }
        ASSERT_FALSE(channel);
        // The refusal quotes the value's JSON dump, so a string value appears with its quotes.
        EXPECT_NE(
            channel.error().message.find("invalid channel value `" + value.dump() +
                                         "`, expected a string in the `__CHANNEL__:ID` format"),
            std::string::npos)
            << channel.error().message;
    }
}

} // namespace
} // namespace velmora::bridge

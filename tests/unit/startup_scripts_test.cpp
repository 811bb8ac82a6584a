/*
 * Checks the startup scripts injected into each page. build_startup_scripts lists, in order, a
 * bootstrap, the bridge, metadata, an initialization script, the plugin scripts and the script API
 * texts, each flagged as main-frame-only or not. make_bridge_script and fill_placeholder
 * substitute values into templates. Each value is written as JSON text inside a single-quoted
 * string passed to JSON.parse. page_scripts builds one fixed set that several tests reuse.
 */
#include "bridge/bridge_script.h"
#include "bridge/startup_scripts.h"

#include "embedded/bootstrap.js.h"
#include "embedded/process_ipc_message.js.h"

#include <gtest/gtest.h>

namespace velmora::bridge {
namespace {

using runtime::MainFrameOnly;

// The key holds both a quote and a backslash, so both kinds of escaping are exercised.
constexpr char KEY[] = "it's\\a-key0123456789";

std::vector<StartupScript> page_scripts() {
    // Static, so the bridge text is built once and shared by every call of page_scripts.
    static std::string const bridge = make_bridge_script("windows", KEY);
    return build_startup_scripts({
        .bridge_script = bridge,
        .window_label = "main",
        .webview_label = "main",
        .os_name = "windows",
        .plugin_scripts = {{"notify();\n", MainFrameOnly::No},
                           path_plugin_script("\\", ";"),
                           event_plugin_script(),
                           window_plugin_script()},
        .script_api_texts =
            std::vector<std::string_view>{"core api", "autostart api", "notify api"},
    });
}

bool contains(std::string const& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

TEST(StartupScripts, ComeInTheirOrderWithTheirMainFrameFlags) {
    auto const scripts = page_scripts();
    // Eleven scripts: bootstrap, bridge, metadata, initialization, four plugin scripts and three
    // API texts.
    ASSERT_EQ(scripts.size(), 11u);
    EXPECT_EQ(scripts[0].text, embedded::bootstrap_js);
    EXPECT_TRUE(contains(scripts[1].text, "Velmora-Invoke-Key"));
    EXPECT_TRUE(contains(scripts[2].text, "'metadata'"));
    EXPECT_TRUE(contains(scripts[2].text, R"(currentWindow: { label: "main" })"));
    EXPECT_TRUE(contains(scripts[2].text, R"(currentWebview: { label: "main" })"));
    EXPECT_TRUE(contains(scripts[3].text, "'__VELMORA_PATTERN__'"));
    // A plugin script is wrapped in a function that is called immediately; the loop below checks
    // that its No flag is kept while every other script is main-frame only.
    EXPECT_EQ(scripts[4].text, "(function () {\nnotify();\n})();\n");
    EXPECT_TRUE(contains(scripts[5].text, ".plugins.path"));
    EXPECT_TRUE(contains(scripts[6].text, "'__VELMORA_EVENTS__'"));
    EXPECT_TRUE(contains(scripts[7].text, "data-velmora-drag-region"));
    EXPECT_EQ(scripts[8].text, "core api");
    EXPECT_EQ(scripts[9].text, "autostart api");
    EXPECT_EQ(scripts[10].text, "notify api");

    for (std::size_t i = 0; i < scripts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(scripts[i].main_frame_only, i == 4 ? MainFrameOnly::No : MainFrameOnly::Yes);
    }
}

TEST(StartupScripts, LeaveNoPlaceholderBehind) {
    for (auto const& script : page_scripts()) {
        // __TEMPLATE_ and __RAW_ mark placeholders; finding either means some value was never
        // filled in.
        EXPECT_FALSE(contains(script.text, "__TEMPLATE_")) << script.text;
        EXPECT_FALSE(contains(script.text, "__RAW_")) << script.text;
    }
}

TEST(StartupScripts, FillTheBridgeScriptWithScriptValues) {
    auto const bridge = make_bridge_script("linux", KEY);
    // Each value is its JSON text inside a single-quoted script string, parsed back when the
    // script loads.
    EXPECT_TRUE(contains(bridge, "const osName = JSON.parse('\"linux\"');"));
    EXPECT_TRUE(contains(bridge, "const fetchChannelDataCommand = "
                                 "JSON.parse('\"plugin:__VELMORA_CHANNEL__|fetch\"');"));
    // The key's JSON text is "it's\\a-key…"; each backslash and quote of it gets a backslash.
    EXPECT_TRUE(contains(bridge, R"(const invokeKey = JSON.parse('"it\'s\\\\a-key0123456789"');)"));
    // The IPC handler is inserted as raw script text, not as a JSON value.
    EXPECT_TRUE(contains(bridge, "const processIpcMessage = " +
                                     std::string(embedded::process_ipc_message_js)));
}

TEST(StartupScripts, ComposeTheInitializationScriptAsOneFunctionCalledAtOnce) {
    // The checks below find the initialization script's pieces in the order pattern, ipc, core,
    // events.
    std::string const composed = page_scripts()[3].text;
    EXPECT_TRUE(composed.starts_with("(function () {\n"));
    EXPECT_TRUE(composed.ends_with("})();\n"));
    auto pattern = composed.find("'__VELMORA_PATTERN__'");
    auto ipc = composed.find("'ipc'");
    auto core = composed.find("function convertFileSrc");
    auto events = composed.find("'__internal_unstable_listeners_function_id__'");
    EXPECT_LT(pattern, ipc);
    EXPECT_LT(ipc, core);
    EXPECT_LT(core, events);
    // Only events needs an npos check: a missing earlier piece would be npos and already fail its
    // EXPECT_LT.
    EXPECT_NE(events, std::string::npos);
    EXPECT_TRUE(contains(composed, R"(deepFreeze(JSON.parse('{"pattern":"brownfield"}')))"));
    EXPECT_TRUE(contains(composed, "const osName = JSON.parse('\"windows\"');"));
    EXPECT_TRUE(contains(composed, "const protocolScheme = JSON.parse('\"http\"');"));
}

TEST(StartupScripts, WriteThePathPluginsValuesAsScriptValues) {
    // The single backslash separator becomes two backslashes in its JSON text and four in the
    // single-quoted script string.
    EXPECT_EQ(path_plugin_script("\\", ";").text,
              "window.__VELMORA_BRIDGE__.plugins.path = { sep: JSON.parse('\"\\\\\\\\\"'), "
              "delimiter: JSON.parse('\";\"') };\n");
}

// Inserted text is not rescanned, so a value equal to the placeholder stays as it is, and an empty
// value deletes every occurrence.
TEST(FillPlaceholder, ReplacesEveryOccurrenceOnce) {
    struct Case {
        std::string text, value, filled;
    };
    std::vector<Case> cases = {
        {"a __X__ b __X__", "1", "a 1 b 1"},
        {"__X____X__", "__X__", "__X____X__"},
        {"no placeholder", "1", "no placeholder"},
        {"__X__", "", ""},
    };
    for (auto const& [text, value, filled] : cases) {
        EXPECT_EQ(fill_placeholder(text, "__X__", value), filled) << text;
    }
}

} // namespace
} // namespace velmora::bridge

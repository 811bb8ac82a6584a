// Prints, as one JSON document, the scripts a page of window "main" receives, so that the
// page-script tests run exactly those texts:
//   "startup"   the start-up scripts for the OS name and invoke key given as arguments, with the
//               core plugins' page scripts (path, event, window) and no global API texts;
//   "events"    what the event bus evaluates for: listen "order:new" (handler 101, then 102),
//               listen "other" (handler 103), emit "order:new" {"n":1}, unlisten listener 1,
//               emit "order:new" {"n":2};
//   "channel"   what a page-passed channel 201 evaluates for: send "a", send 9000 "x", send
//               {"k":[1,2]}, close; then raw bytes 0 127 255 on callback channel 202;
//   "stored"    the channel data parked by those sends, by data number;
//   "answers"   posted-message answers to callback 301: {"script", "json"} for a small and for a
//               large object holding quotes, backslashes and escapes;
//   "api"       the three global script API texts, in their order;
//   "manifests" every manifest's commands, by manifest key.

#include "bridge/answers.h"
#include "bridge/bridge_script.h"
#include "bridge/event_bus.h"
#include "bridge/page_channel.h"
#include "bridge/startup_scripts.h"
#include "config/permission/manifest_sources.h"
#include "config/script_api_texts.h"
#include "support/fake_page_scripts.h"

#include <cstdio>
#include <iostream>

namespace {

using nlohmann::json;
using namespace velmora;

json startup_scripts(std::string_view os_name, std::string_view invoke_key) {
    std::string const bridge_script = bridge::make_bridge_script(os_name, invoke_key);
    auto scripts = bridge::build_startup_scripts({
        .bridge_script = bridge_script,
        .window_label = "main",
        .webview_label = "main",
        .os_name = os_name,
        .plugin_scripts = {bridge::path_plugin_script("\\", ";"), bridge::event_plugin_script(),
                           bridge::window_plugin_script()},
        .script_api_texts = std::nullopt,
    });
    json list = json::array();
    for (auto const& script : scripts) {
        list.push_back({{"text", script.text},
                        {"mainFrameOnly", script.main_frame_only == runtime::MainFrameOnly::Yes}});
    }
    return list;
}

json event_scripts() {
    testing::FakePageScripts pages{"main"};
    bridge::EventBus bus(pages);
    auto first = bus.listen("main", "order:new", 101);
    (void)bus.listen("main", "order:new", 102);
    (void)bus.listen("main", "other", 103);
    (void)bus.emit("order:new", {{"n", 1}});
    (void)bus.unlisten("main", "order:new", *first);
    (void)bus.emit("order:new", {{"n", 2}});
    return pages.scripts_in("main");
}

json channel_scripts(bridge::ChannelDataStore& store) {
    testing::FakePageScripts pages{"main"};
    auto channel = bridge::read_channel_argument("__CHANNEL__:201", "main", pages, store);
    (*channel)->send("a");
    (*channel)->send(std::string(9000, 'x'));
    (*channel)->send({{"k", {1, 2}}});
    (*channel)->close();
    bridge::send_on_callback_channel(202, "main", runtime::RawBytes{0, 127, 255}, pages, store);
    return pages.scripts_in("main");
}

json stored_bodies(bridge::ChannelDataStore& store) {
    json stored = json::object();
    for (std::uint32_t number = 0; auto body = store.take(number); ++number) {
        stored[std::to_string(number)] = std::get<runtime::JsonText>(*body).text;
    }
    return stored;
}

json answer_scripts() {
    json answers = json::array();
    std::string const tricky = "it's \"quoted\" \\ back\\slash\nline\t\u2028 </script> \\u0041";
    for (std::size_t padding : {0u, 11000u}) {
        std::string const text = json{{"s", tricky}, {"pad", std::string(padding, 'p')}}.dump();
        answers.push_back({{"script", bridge::run_callback_script(301, text)}, {"json", text}});
    }
    return answers;
}

json api_texts() {
    json texts = json::array();
    for (auto text : config::script_api_texts()) {
        texts.push_back(std::string(text));
    }
    return texts;
}

json manifest_commands() {
    json manifests = json::object();
    for (auto const& manifest : config::manifest_sources()) {
        json commands = json::array();
        for (auto command : manifest.commands) {
            commands.push_back(std::string(command));
        }
        manifests[std::string(manifest.key)] = commands;
    }
    return manifests;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: page_scripts_printer OS-NAME INVOKE-KEY\n", stderr);
        return 2;
    }
    bridge::ChannelDataStore store;
    json document = {{"startup", startup_scripts(argv[1], argv[2])},
                     {"events", event_scripts()},
                     {"channel", channel_scripts(store)}};
    document["stored"] = stored_bodies(store);
    document["answers"] = answer_scripts();
    document["api"] = api_texts();
    document["manifests"] = manifest_commands();
    std::cout << document.dump() << '\n';
    return 0;
}

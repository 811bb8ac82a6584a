#pragma once

#include "runtime/plugin.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::bridge {

struct StartupScript {
    std::string text;
    runtime::MainFrameOnly main_frame_only;
};

// What the start-up scripts of one web view are made from.
struct StartupScriptInputs {
    std::string_view bridge_script; // filled once per process
    std::string_view window_label;
    std::string_view webview_label;
    std::string_view os_name;
    std::vector<runtime::PageScript> plugin_scripts; // in plugin-list order
    std::optional<std::vector<std::string_view>> script_api_texts;
};

// The scripts every page of the web view runs before its own, in their fixed order: bootstrap,
// bridge, metadata, the composed initialization script, plugin scripts, the global API texts.
std::vector<StartupScript> build_startup_scripts(StartupScriptInputs const& inputs);

// The bridge script with its four placeholders filled: the message-encoding function as it
// stands, the OS name, the channel-fetch command and the invoke key as script values. Made once
// per process.
std::string fill_bridge_script(std::string_view os_name, std::string_view invoke_key);

// Replaces every occurrence of the placeholder.
std::string fill_placeholder(std::string text, std::string_view placeholder,
                             std::string_view value);

// The page scripts of the core plugins that have one.
runtime::PageScript path_plugin_script(std::string_view separator, std::string_view delimiter);
runtime::PageScript event_plugin_script();
runtime::PageScript window_plugin_script();

} // namespace velmora::bridge

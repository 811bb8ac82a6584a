/*
 * Assembles the scripts every page runs before its own, from embedded script texts whose
 * placeholders are filled with JSON or JSON.parse values. build_startup_scripts fixes their order:
 * bootstrap, bridge, metadata, the composed initialization script, each plugin script wrapped in
 * its own immediately called function, then the global API texts when present. fill_placeholder
 * does all the substitution, here and for the path plugin script.
 */
#include "bridge/startup_scripts.h"
#include "runtime/json_text.h"

#include "config/names.h"
#include "bridge/script_value.h"
#include "embedded/bootstrap.js.h"
#include "embedded/bridge.js.h"
#include "embedded/core.js.h"
#include "embedded/event_init.js.h"
#include "embedded/event_plugin.js.h"
#include "embedded/ipc.js.h"
#include "embedded/metadata.js.h"
#include "embedded/path_plugin.js.h"
#include "embedded/pattern.js.h"
#include "embedded/process_ipc_message.js.h"
#include "embedded/window_plugin.js.h"

#include <nlohmann/json.hpp>

namespace velmora::bridge {
namespace {

using runtime::MainFrameOnly;

std::string metadata_script(StartupScriptInputs const& inputs) {
    // The two labels go in as JSON string literals, quotes included, so the script must place the
    // placeholders where an expression is expected.
    std::string text(embedded::metadata_js);
    text =
        fill_placeholder(std::move(text), "__TEMPLATE_window_label__",
                         runtime::to_json_text(nlohmann::json(std::string(inputs.window_label))));
    return fill_placeholder(
        std::move(text), "__TEMPLATE_webview_label__",
        runtime::to_json_text(nlohmann::json(std::string(inputs.webview_label))));
}

std::string composed_initialization_script(StartupScriptInputs const& inputs) {
    // The pattern setting goes in through JSON.parse, while the OS name and protocol scheme below
    // go in as JSON.parse of a JSON string.
    std::string pattern =
        fill_placeholder(std::string(embedded::pattern_js), "__TEMPLATE_pattern__",
                         script_value_of_json(R"({"pattern":"brownfield"})"));
    std::string core = fill_placeholder(std::string(embedded::core_js), "__TEMPLATE_os_name__",
                                        script_value(inputs.os_name));
    core = fill_placeholder(std::move(core), "__TEMPLATE_protocol_scheme__", script_value("http"));
    // Prototype freezing is off in this application, so its slot stays empty.
    std::string text = "(function () {\n";
    text += pattern;
    text += embedded::ipc_js;
    text += core;
    text += embedded::event_init_js;
    return text + "})();\n";
}

std::string called_at_once(std::string_view body) {
    // A plugin's top-level names stay local to its own function, so two plugin scripts cannot
    // collide.
    return "(function () {\n" + std::string(body) + "})();\n";
}

} // namespace

std::string fill_placeholder(std::string text, std::string_view placeholder,
                             std::string_view value) {
    // The search resumes just past the inserted value, so a value that itself contains the
    // placeholder is not replaced again; "a__X__b__X__" with value "1" becomes "a1b1".
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

std::vector<StartupScript> build_startup_scripts(StartupScriptInputs const& inputs) {
    // These first four run in the main frame only; plugin scripts keep their own setting.
    std::vector<StartupScript> scripts = {
        {std::string(embedded::bootstrap_js), MainFrameOnly::Yes},
        {std::string(inputs.bridge_script), MainFrameOnly::Yes},
        {metadata_script(inputs), MainFrameOnly::Yes},
        {composed_initialization_script(inputs), MainFrameOnly::Yes},
    };
    for (auto const& plugin : inputs.plugin_scripts) {
        scripts.push_back({called_at_once(plugin.text), plugin.main_frame_only});
    }
    // The API texts are added only when the optional is set, and unlike plugin scripts they are
    // not wrapped.
    if (inputs.script_api_texts) {
        for (auto text : *inputs.script_api_texts) {
            scripts.push_back({std::string(text), MainFrameOnly::Yes});
        }
    }
    return scripts;
}

runtime::PageScript path_plugin_script(std::string_view separator, std::string_view delimiter) {
    // Separator and delimiter are inserted as JSON.parse string values, so characters such as
    // backslashes survive in the script.
    std::string text = fill_placeholder(std::string(embedded::path_plugin_js), "__TEMPLATE_sep__",
                                        script_value(separator));
    return {fill_placeholder(std::move(text), "__TEMPLATE_delimiter__", script_value(delimiter)),
            MainFrameOnly::Yes};
}

runtime::PageScript event_plugin_script() {
    return {std::string(embedded::event_plugin_js), MainFrameOnly::Yes};
}

runtime::PageScript window_plugin_script() {
    return {std::string(embedded::window_plugin_js), MainFrameOnly::Yes};
}

} // namespace velmora::bridge

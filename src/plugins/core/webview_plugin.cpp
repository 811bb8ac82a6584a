/*
 * Answers the web view commands: listing the web views, reporting one web view's position or size,
 * and toggling its developer tools. handle accepts only the four listed commands and queues each
 * one on the loop. run reads the window list from the context each time, so the answer reflects
 * the windows that exist when the loop runs it.
 */
#include "plugins/core/webview_plugin.h"

#include "plugins/core/command_answer.h"
#include "plugins/core/geometry_json.h"
#include "runtime/command_args.h"
#include "runtime/json_reader.h"
#include "runtime/window.h"

#include <algorithm>

namespace velmora::plugins {
namespace {

using nlohmann::json;

constexpr std::string_view COMMANDS[] = {
    "get_all_webviews",
    "internal_toggle_devtools",
    "webview_position",
    "webview_size",
};

} // namespace

Result<void> WebviewPlugin::initialize(runtime::AppContext& context) {
    m_context = &context;
    return {};
}

bool WebviewPlugin::handle(runtime::Invocation& call) {
    // handle returns false for any other command.
    if (std::ranges::find(COMMANDS, call.command) == std::end(COMMANDS)) {
        return false;
    }
    // Web views answer on the loop thread only.
    answer_on_loop(*m_context, call,
                   [this](runtime::Invocation const& owned) { return run(owned); });
    return true;
}

Result<json> WebviewPlugin::run(runtime::Invocation const& call) const {
    auto const windows = m_context->windows();
    if (call.command == "get_all_webviews") {
        // Every web view fills its own window and carries the window's label.
        json list = json::array();
        for (auto const& window : windows) {
            if (window->web_view()) {
                list.push_back({{"label", window->label()}, {"windowLabel", window->label()}});
            }
        }
        return list;
    }
    auto const label = runtime::read_optional_argument(call, "label", runtime::read_string);
    if (!label) {
        return std::unexpected(label.error());
    }
    // With no label given, the calling page's own web view is used. A window whose label matches
    // but that has no web view is skipped.
    auto const wanted = label->value_or(call.webview_label);
    auto const found = std::ranges::find_if(windows, [&](auto const& window) {
        return window->label() == wanted && window->web_view();
    });
    if (found == windows.end()) {
        return make_error("webview `" + wanted + "` not found");
    }
    // Position and size both come from the web view's bounds within its window.
    auto& web_view = *(*found)->web_view();
    if (call.command == "webview_position") {
        return position_json(web_view.bounds());
    }
    if (call.command == "webview_size") {
        return size_json(web_view.bounds());
    }
    // Toggling the developer tools is the only command left at this point, since the other three
    // return earlier.
    web_view.toggle_devtools();
    return json(nullptr);
}

} // namespace velmora::plugins

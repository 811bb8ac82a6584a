#include "plugins/core/app_plugin.h"

#include "config/names.h"
#include "plugins/core/command_answer.h"
#include "runtime/command_args.h"
#include "runtime/json_reader.h"
#include "runtime/toolkit.h"

#include <algorithm>

namespace velmora::plugins {
namespace {

using nlohmann::json;

constexpr std::string_view COMMANDS[] = {
    "bundle_type",
    "identifier",
    "name",
    "register_listener",
    "remove_listener",
    "supports_multiple_windows",
    names::TOOLKIT_VERSION_COMMAND,
    "version",
};

} // namespace

Result<void> AppPlugin::initialize(runtime::AppContext& context) {
    m_context = &context;
    return {};
}

bool AppPlugin::handle(runtime::Invocation& call) {
    if (std::ranges::find(COMMANDS, call.command) == std::end(COMMANDS)) {
        return false;
    }
    call.responder->respond(answer_of(run(call)));
    return true;
}

Result<json> AppPlugin::run(runtime::Invocation const& call) {
    auto const& description = m_context->description();
    auto const& command = call.command;
    if (command == "name") {
        return json(description.product_name);
    }
    if (command == "version") {
        return json(description.version);
    }
    if (command == "identifier") {
        return json(description.identifier);
    }
    if (command == names::TOOLKIT_VERSION_COMMAND) {
        return json(runtime::toolkit_version());
    }
    if (command == "bundle_type") {
        // The executable is built and installed as it is, not by an installer bundler.
        return json(nullptr);
    }
    if (command == "supports_multiple_windows") {
        return json(true);
    }
    if (command == "register_listener") {
        return register_listener(call);
    }
    return remove_listener(call);
}

// The application sends its own events (a back button, for one) only on mobile platforms, so a
// listener here would never hear anything: it is refused rather than kept.
Result<json> AppPlugin::register_listener(runtime::Invocation const& call) {
    auto const event = runtime::read_argument(call, "event", runtime::read_string);
    if (!event) {
        return std::unexpected(event.error());
    }
    auto const channel = runtime::read_argument(call, "handler", [&](json const& value) {
        return m_context->channel(value, call.webview_label);
    });
    if (!channel) {
        return std::unexpected(channel.error());
    }
    return make_error("the application sends no event `" + *event + "` on this platform");
}

// No listener is ever kept, so there is none to remove.
Result<json> AppPlugin::remove_listener(runtime::Invocation const& call) {
    auto const event = runtime::read_argument(call, "event", runtime::read_string);
    if (!event) {
        return std::unexpected(event.error());
    }
    auto const id = runtime::read_argument(call, "channelId", runtime::read_u32);
    if (!id) {
        return std::unexpected(id.error());
    }
    return json(nullptr);
}

} // namespace velmora::plugins

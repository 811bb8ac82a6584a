#include "plugins/core/event_plugin.h"

#include "bridge/startup_scripts.h"

#include <limits>

namespace velmora::plugins {
namespace {

using nlohmann::json;

struct ArgumentError {
    std::string key;
    std::string message;
};

json const& arguments_of(runtime::Invocation const& call) {
    static json const EMPTY = json::object();
    auto const* body = std::get_if<json>(&call.body);
    return body && body->is_object() ? *body : EMPTY;
}

std::expected<json, ArgumentError> required(json const& arguments, std::string const& command,
                                            char const* key) {
    auto found = arguments.find(key);
    if (found == arguments.end()) {
        return std::unexpected(
            ArgumentError{key, "command " + command + " missing required key " + key});
    }
    return *found;
}

std::expected<std::string, ArgumentError>
required_text(json const& arguments, std::string const& command, char const* key) {
    auto value = required(arguments, command, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!value->is_string()) {
        return std::unexpected(
            ArgumentError{key, "invalid type: " + value->dump() + ", expected a string"});
    }
    return value->get<std::string>();
}

std::expected<std::uint32_t, ArgumentError>
required_id(json const& arguments, std::string const& command, char const* key) {
    auto value = required(arguments, command, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!value->is_number_unsigned() ||
        value->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        return std::unexpected(
            ArgumentError{key, "invalid value: " + value->dump() + ", expected u32"});
    }
    return static_cast<std::uint32_t>(value->get<std::uint64_t>());
}

// A target is a label, or an object naming one under "label".
std::expected<std::string, ArgumentError> target_label(json const& arguments,
                                                       std::string const& command) {
    auto target = required(arguments, command, "target");
    if (!target) {
        return std::unexpected(target.error());
    }
    if (target->is_string()) {
        return target->get<std::string>();
    }
    if (target->is_object() && target->contains("label") && (*target)["label"].is_string()) {
        return (*target)["label"].get<std::string>();
    }
    return std::unexpected(
        ArgumentError{"target", "invalid type: " + target->dump() + ", expected a target"});
}

runtime::InvokeAnswer invalid(std::string const& command, ArgumentError const& error) {
    return runtime::error_answer("invalid args `" + error.key + "` for command `" + command +
                                 "`: " + error.message);
}

runtime::InvokeAnswer answer_of(Result<void> const& result) {
    return result ? runtime::json_answer(nullptr) : runtime::error_answer(result.error().message);
}

} // namespace

std::optional<runtime::PageScript> EventPlugin::page_script() const {
    return bridge::event_plugin_script();
}

bool EventPlugin::handle(runtime::Invocation& call) {
    if (call.command != "listen" && call.command != "unlisten" && call.command != "emit" &&
        call.command != "emit_to") {
        return false;
    }
    call.responder->respond(run(call));
    return true;
}

runtime::InvokeAnswer EventPlugin::run(runtime::Invocation const& call) {
    json const& arguments = arguments_of(call);
    auto event = required_text(arguments, call.command, "event");
    if (!event) {
        return invalid(call.command, event.error());
    }
    json payload = arguments.value("payload", json(nullptr));
    if (call.command == "listen") {
        auto handler = required_id(arguments, call.command, "handler");
        if (!handler) {
            return invalid(call.command, handler.error());
        }
        auto id = m_bus.listen(call.webview_label, *event, *handler);
        return id ? runtime::json_answer(*id) : runtime::error_answer(id.error().message);
    }
    if (call.command == "unlisten") {
        auto id = required_id(arguments, call.command, "eventId");
        if (!id) {
            return invalid(call.command, id.error());
        }
        return answer_of(m_bus.unlisten(call.webview_label, *event, *id));
    }
    if (call.command == "emit") {
        return answer_of(m_bus.emit(*event, payload));
    }
    auto label = target_label(arguments, call.command);
    if (!label) {
        return invalid(call.command, label.error());
    }
    return answer_of(m_bus.emit_to(*label, *event, payload));
}

} // namespace velmora::plugins

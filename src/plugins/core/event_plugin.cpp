/*
 * Serves the event commands by reading the page's arguments and passing them to the event bus,
 * turning each bus result or argument error into an answer. Every command first needs an "event"
 * string. Listen and unlisten are tied to the calling webview's label, and emit_to reads a target
 * that names one label or everyone.
 */
#include "plugins/core/event_plugin.h"

#include "bridge/startup_scripts.h"
#include "runtime/command_args.h"
#include "runtime/json_reader.h"

namespace velmora::plugins {
namespace {

using nlohmann::json;

// A target is a label, an object naming one under "label", or {"kind": "Any"}: everyone, given
// as nothing.
Result<std::optional<std::string>> read_target(json const& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (auto const object = runtime::read_object(value)) {
        runtime::FieldReader const fields(**object);
        auto const* label = fields.find("label");
        if (label != nullptr && label->is_string()) {
            return label->get<std::string>();
        }
        auto const* kind = fields.find("kind");
        // "kind": "Any" is accepted only when the object has no "label" key at all; a "label" that
        // is not a string falls through to the type error.
        if (label == nullptr && kind != nullptr && *kind == "Any") {
            return std::optional<std::string>();
        }
    }
    return make_error(runtime::invalid_type_message(value, "a target"));
}

runtime::InvokeAnswer error_of(Error const& error) {
    return runtime::error_answer(error.message);
}

// A successful bus operation with no value answers the page with JSON null.
runtime::InvokeAnswer answer_of(Result<void> const& result) {
    return result ? runtime::json_answer(nullptr) : error_of(result.error());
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
    auto const event = runtime::read_argument(call, "event", runtime::read_string);
    if (!event) {
        return error_of(event.error());
    }
    if (call.command == "listen") {
        auto const handler = runtime::read_argument(call, "handler", runtime::read_u32);
        if (!handler) {
            return error_of(handler.error());
        }
        // Without a target the listener hears its own page's events.
        auto const target = runtime::read_optional_argument(call, "target", read_target);
        if (!target) {
            return error_of(target.error());
        }
        // value_or(std::nullopt) makes an absent target and a {"kind": "Any"} target both reach
        // the bus as no label, so the bus cannot tell them apart.
        auto const id =
            m_bus.listen(call.webview_label, *event, *handler, target->value_or(std::nullopt));
        return id ? runtime::json_answer(*id) : error_of(id.error());
    }
    if (call.command == "unlisten") {
        auto const id = runtime::read_argument(call, "eventId", runtime::read_u32);
        if (!id) {
            return error_of(id.error());
        }
        return answer_of(m_bus.unlisten(call.webview_label, *event, *id));
    }
    // The static null gives the reference below something to bind to when the page sends no
    // payload; the event then carries null.
    static json const no_payload = nullptr;
    auto const* given_payload = runtime::find_argument(call, "payload");
    json const& payload = given_payload ? *given_payload : no_payload;
    if (call.command == "emit") {
        return answer_of(m_bus.emit(*event, payload));
    }
    auto const target = runtime::read_argument(call, "target", read_target);
    if (!target) {
        return error_of(target.error());
    }
    // For emit_to, a {"kind": "Any"} target becomes a plain emit to everyone, while a label goes
    // to emit_to.
    return answer_of(*target ? m_bus.emit_to(**target, *event, payload)
                             : m_bus.emit(*event, payload));
}

} // namespace velmora::plugins

/*
 * Reads a posted bridge message. The text is parsed under the page JSON bounds and must be an
 * object. Its fields are then read in a fixed order (cmd, callback, error, payload, options,
 * invoke key), and the first failure becomes the error. The payload is moved out of the parsed
 * object rather than copied. An absent or null options or headers member counts as none, and each
 * header value must be a string.
 */
#include "bridge/posted_message.h"

#include "bridge/json_reading.h"
#include "bridge/protocol_message.h"
#include "config/names.h"
#include "runtime/json_reader.h"

namespace velmora::bridge {
namespace {

using nlohmann::json;
using runtime::FieldReader;

// Moves the value out of the parsed text: a copy would recurse once per level of the page's
// nesting.
Result<json> take_field(json::object_t& object, std::string_view key) {
    // The object belongs to the parsed value, so the move leaves a moved-from entry behind.
    // Nothing after this reads "payload" again.
    auto found = object.find(std::string(key));
    if (found == object.end()) {
        return make_error(runtime::missing_field_message(key));
    }
    return std::move(found->second);
}

Result<void> read_headers(json const& value, PostedMessage& message) {
    // A null headers member is accepted as no headers.
    if (value.is_null()) {
        return {};
    }
    auto object = runtime::read_object(value);
    if (!object) {
        return std::unexpected(object.error());
    }
    for (auto const& [name, header] : **object) {
        auto text = runtime::read_string(header);
        if (!text) {
            return std::unexpected(text.error());
        }
        // Headers follow the object's iteration order, which for nlohmann's default map is sorted
        // by name.
        message.headers.push_back({name, std::move(*text)});
    }
    return {};
}

Result<void> read_options(FieldReader const& fields, PostedMessage& message) {
    json const* options = fields.find("options");
    if (!options || options->is_null()) {
        return {};
    }
    auto object = runtime::read_object(*options);
    if (!object) {
        return std::unexpected(object.error());
    }
    FieldReader option_fields(**object);
    if (json const* headers = option_fields.find("headers")) {
        if (auto read = read_headers(*headers, message); !read) {
            return read;
        }
    }
    // Falls back to false when the member is absent. A present value must read as a bool.
    auto blocked = option_fields.or_default("customProtocolIpcBlocked", runtime::read_bool, false);
    if (!blocked) {
        return std::unexpected(blocked.error());
    }
    message.custom_protocol_ipc_blocked = *blocked;
    return {};
}

Result<PostedMessage> read_fields(json::object_t& object) {
    FieldReader const fields(object);
    PostedMessage message;
    auto command = fields.required("cmd", runtime::read_string);
    if (!command) {
        return std::unexpected(command.error());
    }
    message.command = std::move(*command);
    auto callback = fields.required("callback", runtime::read_u32);
    if (!callback) {
        return std::unexpected(callback.error());
    }
    message.callback = *callback;
    auto error = fields.required("error", runtime::read_u32);
    if (!error) {
        return std::unexpected(error.error());
    }
    message.error = *error;
    // The payload must be present but may be any JSON value, including null.
    auto payload = take_field(object, "payload");
    if (!payload) {
        return std::unexpected(payload.error());
    }
    message.payload = std::move(*payload);
    if (auto options = read_options(fields, message); !options) {
        return std::unexpected(options.error());
    }
    // The key is read last, so a message with a bad earlier field reports that field rather than
    // the key.
    auto key = fields.required(names::INVOKE_KEY_FIELD, runtime::read_string);
    if (!key) {
        return std::unexpected(key.error());
    }
    message.invoke_key = std::move(*key);
    return message;
}

} // namespace

Result<PostedMessage> read_posted_message(std::string_view text) {
    auto parsed = parse_json(text);
    if (!parsed) {
        return std::unexpected(parsed.error());
    }
    // A top-level array, string or number is refused with the type message naming the expected
    // map.
    if (!parsed->is_object()) {
        return make_error(runtime::invalid_type_message(*parsed, "a map"));
    }
    // A mutable reference lets read_fields move the payload out of the parsed value.
    return read_fields(parsed->get_ref<json::object_t&>());
}

} // namespace velmora::bridge

#include "bridge/posted_message.h"

#include "bridge/json_reading.h"
#include "config/names.h"
#include "bridge/protocol_message.h"
#include "runtime/json_reader.h"

namespace velmora::bridge {
namespace {

using nlohmann::json;
using runtime::FieldReader;

Result<json> read_any(json const& value) {
    return value;
}

Result<void> read_headers(json const& value, PostedMessage& message) {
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
        message.headers.emplace(ascii_lowercase(name), std::move(*text));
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
    auto blocked = option_fields.or_default("customProtocolIpcBlocked", runtime::read_bool, false);
    if (!blocked) {
        return std::unexpected(blocked.error());
    }
    message.custom_protocol_ipc_blocked = *blocked;
    return {};
}

Result<PostedMessage> read_fields(FieldReader const& fields) {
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
    auto payload = fields.required("payload", read_any);
    if (!payload) {
        return std::unexpected(payload.error());
    }
    message.payload = std::move(*payload);
    if (auto options = read_options(fields, message); !options) {
        return std::unexpected(options.error());
    }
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
    auto object = runtime::read_object(*parsed);
    if (!object) {
        return std::unexpected(object.error());
    }
    return read_fields(FieldReader(**object));
}

} // namespace velmora::bridge

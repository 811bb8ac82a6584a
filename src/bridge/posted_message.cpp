#include "bridge/posted_message.h"
#include "runtime/json_text.h"

#include "bridge/json_reading.h"
#include "bridge/names.h"
#include "bridge/protocol_message.h"

#include <algorithm>
#include <limits>

namespace velmora::bridge {
namespace {

using nlohmann::json;

std::string type_name(json const& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::string:
        return "string " + runtime::to_json_text(value);
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "integer `" + runtime::to_json_text(value) + "`";
    case json::value_t::number_float:
        return "floating point `" + runtime::to_json_text(value) + "`";
    case json::value_t::array:
        return "sequence";
    default:
        return "map";
    }
}

Error invalid_type(json const& value, std::string_view expected) {
    return Error{"invalid type: " + type_name(value) + ", expected " + std::string(expected)};
}

Result<json const*> field(json const& object, char const* key) {
    auto found = object.find(key);
    if (found == object.end()) {
        return make_error(std::string("missing field `") + key + "`");
    }
    return &*found;
}

Result<std::string> string_field(json const& object, char const* key) {
    auto value = field(object, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!(*value)->is_string()) {
        return std::unexpected(invalid_type(**value, "a string"));
    }
    return (*value)->get<std::string>();
}

Result<std::uint32_t> id_field(json const& object, char const* key) {
    auto value = field(object, key);
    if (!value) {
        return std::unexpected(value.error());
    }
    json const& number = **value;
    if (!number.is_number_integer()) {
        return std::unexpected(invalid_type(number, "u32"));
    }
    if (!number.is_number_unsigned() ||
        number.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        return make_error("invalid value: integer `" + runtime::to_json_text(number) +
                          "`, expected u32");
    }
    return static_cast<std::uint32_t>(number.get<std::uint64_t>());
}

Result<void> read_options(json const& object, PostedMessage& message) {
    auto found = object.find("options");
    if (found == object.end() || found->is_null()) {
        return {};
    }
    if (!found->is_object()) {
        return std::unexpected(invalid_type(*found, "struct InvokeOptions"));
    }
    if (auto headers = found->find("headers"); headers != found->end() && !headers->is_null()) {
        if (!headers->is_object()) {
            return std::unexpected(invalid_type(*headers, "a map"));
        }
        for (auto const& [name, value] : headers->items()) {
            if (!value.is_string()) {
                return std::unexpected(invalid_type(value, "a string"));
            }
            message.headers.emplace(ascii_lowercase(name), value.get<std::string>());
        }
    }
    if (auto blocked = found->find("customProtocolIpcBlocked"); blocked != found->end()) {
        if (!blocked->is_boolean()) {
            return std::unexpected(invalid_type(*blocked, "a boolean"));
        }
        message.custom_protocol_ipc_blocked = blocked->get<bool>();
    }
    return {};
}

} // namespace

Result<PostedMessage> read_posted_message(std::string_view text) {
    auto parsed = parse_json(text);
    if (!parsed) {
        return std::unexpected(parsed.error());
    }
    json const& object = *parsed;
    if (!object.is_object()) {
        return std::unexpected(invalid_type(object, "struct Message"));
    }
    PostedMessage message;
    auto command = string_field(object, "cmd");
    if (!command) {
        return std::unexpected(command.error());
    }
    message.command = std::move(*command);
    auto callback = id_field(object, "callback");
    if (!callback) {
        return std::unexpected(callback.error());
    }
    message.callback = *callback;
    auto error = id_field(object, "error");
    if (!error) {
        return std::unexpected(error.error());
    }
    message.error = *error;
    auto payload = field(object, "payload");
    if (!payload) {
        return std::unexpected(payload.error());
    }
    message.payload = **payload;
    if (auto options = read_options(object, message); !options) {
        return std::unexpected(options.error());
    }
    auto key = string_field(object, names::INVOKE_KEY_FIELD);
    if (!key) {
        return std::unexpected(key.error());
    }
    message.invoke_key = std::move(*key);
    return message;
}

} // namespace velmora::bridge

#pragma once

#include "platform/error.h"
#include "runtime/plugin.h"

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::runtime {

// "command {} missing required key {}", filled with the command and the key.
std::string missing_key_message(std::string_view command, std::string_view key);
// "invalid args `{}` for command `{}`: {}", filled with the key, the command and the message.
std::string invalid_args_message(std::string_view key, std::string_view command,
                                 std::string_view message);

// The value under the key of the call's argument object, or nullptr. A body that is not a JSON
// object (raw bytes, an array) has no keys.
nlohmann::json const* find_argument(Invocation const& call, std::string_view key);

// Reads a required argument with the reader; a missing key or a reader's message becomes the
// invalid-args text of the call's command.
template <typename Reader>
auto read_argument(Invocation const& call, std::string_view key, Reader reader)
    -> decltype(reader(std::declval<nlohmann::json const&>())) {
    nlohmann::json const* value = find_argument(call, key);
    if (!value) {
        return make_error(
            invalid_args_message(key, call.command, missing_key_message(call.command, key)));
    }
    auto read = reader(*value);
    if (!read) {
        return make_error(invalid_args_message(key, call.command, read.error().message));
    }
    return read;
}

// Reads an argument that may be absent or null (both give nothing); a present value must read.
template <typename Reader>
auto read_optional_argument(Invocation const& call, std::string_view key, Reader reader) -> Result<
    std::optional<typename decltype(reader(std::declval<nlohmann::json const&>()))::value_type>> {
    using T = typename decltype(reader(std::declval<nlohmann::json const&>()))::value_type;
    nlohmann::json const* value = find_argument(call, key);
    if (!value || value->is_null()) {
        return std::optional<T>{};
    }
    auto read = reader(*value);
    if (!read) {
        return make_error(invalid_args_message(key, call.command, read.error().message));
    }
    return std::optional<T>(std::move(*read));
}

} // namespace velmora::runtime

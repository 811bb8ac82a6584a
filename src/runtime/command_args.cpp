/*
 * Builds the two error texts that read_argument nests and finds a named key in a call's JSON
 * argument object.
 */
#include "runtime/command_args.h"

namespace velmora::runtime {

std::string missing_key_message(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_args_message(std::string_view key, std::string_view command,
                                 std::string_view message) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(message);
}

nlohmann::json const* find_argument(Invocation const& call, std::string_view key) {
    // A raw-byte body makes get_if return null, so it is treated like a call without that key.
    auto const* arguments = std::get_if<nlohmann::json>(&call.body);
    if (!arguments || !arguments->is_object()) {
        return nullptr;
    }
    auto const found = arguments->find(key);
    return found == arguments->end() ? nullptr : &*found;
}

} // namespace velmora::runtime

#pragma once

#include "plugins/core/command_answer.h"
#include "runtime/plugin.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::plugins {

// A JSON value as the body of a command's answer.
inline CommandResult json_result(nlohmann::json const& value) {
    return runtime::SuccessBody(runtime::JsonText{runtime::to_json_text(value)});
}

template <std::size_t N>
bool is_one_of(std::string_view command, std::array<std::string_view, N> const& commands) {
    return std::ranges::find(commands, command) != commands.end();
}

} // namespace velmora::plugins

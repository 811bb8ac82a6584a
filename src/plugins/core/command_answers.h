#pragma once

#include "platform/error.h"
#include "runtime/plugin.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::plugins {

// What a command of the resource plugins gives back: a JSON value or raw bytes.
using CommandResult = Result<runtime::SuccessBody>;

inline CommandResult json_result(nlohmann::json const& value) {
    return runtime::SuccessBody(runtime::JsonText{runtime::to_json_text(value)});
}

inline runtime::InvokeAnswer answer_of(CommandResult result) {
    if (!result) {
        return runtime::error_answer(std::move(result.error().message));
    }
    return std::move(*result);
}

template <std::size_t N>
bool is_one_of(std::string_view command, std::array<std::string_view, N> const& commands) {
    return std::ranges::find(commands, command) != commands.end();
}

// Answers the call on the loop thread, where the desktop's menus and icons live.
template <typename Run>
void answer_on_loop(runtime::DesktopServices& desktop, runtime::Invocation& call, Run run) {
    auto responder = call.responder;
    auto queued = desktop.on_loop_thread(
        [call = std::move(call), run]() mutable { call.responder->respond(answer_of(run(call))); });
    if (!queued) {
        responder->respond(runtime::error_answer(queued.error().message));
    }
}

} // namespace velmora::plugins

#pragma once

#include "platform/error.h"
#include "runtime/plugin.h"

#include <memory>

#include <nlohmann/json.hpp>

namespace velmora::plugins {

// What the resource plugins' commands give back: a JSON value or raw bytes.
using CommandResult = Result<runtime::SuccessBody>;

// The answer to a page for a command that gives a JSON value or an error text.
inline runtime::InvokeAnswer answer_of(Result<nlohmann::json> const& result) {
    return result ? runtime::json_answer(*result) : runtime::error_answer(result.error().message);
}

inline runtime::InvokeAnswer answer_of(CommandResult result) {
    if (!result) {
        return runtime::error_answer(std::move(result.error().message));
    }
    return std::move(*result);
}

// Answers the call on the loop thread with what `run` gives for it. The call is moved, not copied:
// its arguments are the page's and may nest deeply.
template <typename Run>
void answer_on_loop(runtime::AppContext& context, runtime::Invocation& call, Run run) {
    auto owned = std::make_shared<runtime::Invocation>(std::move(call));
    auto queued =
        context.run_on_loop([owned, run] { owned->responder->respond(answer_of(run(*owned))); });
    if (!queued) {
        owned->responder->respond(runtime::error_answer(queued.error().message));
    }
}

} // namespace velmora::plugins

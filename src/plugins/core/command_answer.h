#pragma once

#include "platform/error.h"
#include "runtime/plugin.h"

#include <functional>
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

// Runs `task` on the loop thread for the call, or answers the call that the loop is gone.
inline void run_on_loop_for(runtime::AppContext& context,
                            std::shared_ptr<runtime::Invocation> const& call,
                            std::function<void()> task) {
    if (auto queued = context.run_on_loop(std::move(task)); !queued) {
        call->responder->respond(runtime::error_answer(queued.error().message));
    }
}

// Answers the call on the loop thread with what `run` gives for it. The call is moved, not copied:
// its arguments are the page's and may nest deeply.
template <typename Run>
void answer_on_loop(runtime::AppContext& context, runtime::Invocation& call, Run run) {
    auto owned = std::make_shared<runtime::Invocation>(std::move(call));
    run_on_loop_for(context, owned,
                    [owned, run] { owned->responder->respond(answer_of(run(*owned))); });
}

// The same, for a call whose slow part `prepare` does first on a worker; `run` gets its result.
template <typename Prepare, typename Run>
void answer_on_loop_after(runtime::AppContext& context, runtime::Invocation& call, Prepare prepare,
                          Run run) {
    auto owned = std::make_shared<runtime::Invocation>(std::move(call));
    context.spawn([&context, owned, prepare, run] {
        auto prepared = std::make_shared<decltype(prepare(*owned))>(prepare(*owned));
        run_on_loop_for(context, owned, [owned, prepared, run] {
            owned->responder->respond(answer_of(run(*owned, std::move(*prepared))));
        });
    });
}

} // namespace velmora::plugins

/*
 * Answers "close" by taking the numbered resource out of the shared table. The work is handed to
 * the loop thread through answer_on_loop, and its result becomes the page's answer.
 */
#include "plugins/core/resources_plugin.h"

#include "plugins/core/command_answers.h"
#include "runtime/command_args.h"
#include "runtime/json_reader.h"

namespace velmora::plugins {

Result<void> ResourcesPlugin::initialize(runtime::AppContext& context) {
    m_context = &context;
    return {};
}

bool ResourcesPlugin::handle(runtime::Invocation& call) {
    if (call.command != "close") {
        return false;
    }
    // Closing may destroy desktop objects, which belong to the loop thread.
    answer_on_loop(*m_context, call, [this](runtime::Invocation const& call) -> CommandResult {
        auto const id = runtime::read_argument(call, "rid", runtime::read_u32);
        if (!id) {
            return std::unexpected(id.error());
        }
        // Any failure from the table's close goes back to the page as the error.
        if (auto closed = m_resources->close(*id); !closed) {
            return std::unexpected(closed.error());
        }
        return json_result(nullptr);
    });
    return true;
}

} // namespace velmora::plugins

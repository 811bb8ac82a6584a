/*
 * Maps a page's command name to one of three login-item operations and runs it as a spawned task.
 * initialize builds the store once, from the package name, the running executable and the launch
 * arguments. handle then spawns a task that holds a shared reference to that store and the
 * responder. On success the task answers null or a boolean; on failure it answers with the error's
 * message.
 */
#include "plugins/autostart/autostart_plugin.h"

#include <optional>
#include <string_view>
#include <utility>

namespace velmora::plugins::autostart {

namespace {

enum class Command { Enable, Disable, IsEnabled };

std::optional<Command> command_named(std::string_view name) {
    if (name == "enable") {
        return Command::Enable;
    }
    if (name == "disable") {
        return Command::Disable;
    }
    if (name == "is_enabled") {
        return Command::IsEnabled;
    }
    return std::nullopt;
}

// Enable and disable carry no value, so success answers JSON null.
runtime::InvokeAnswer null_or_error(Result<void> const& result) {
    if (!result) {
        return runtime::error_answer(result.error().message);
    }
    return runtime::json_answer(nullptr);
}

runtime::InvokeAnswer run(platform::LoginItems& store, Command command) {
    switch (command) {
    case Command::Enable:
        return null_or_error(store.enable());
    case Command::Disable:
        return null_or_error(store.disable());
    case Command::IsEnabled:
        // Leaves the switch for the query below.
        break;
    }
    auto const enabled = store.is_enabled();
    if (!enabled) {
        return runtime::error_answer(enabled.error().message);
    }
    return runtime::json_answer(*enabled);
}

} // namespace

AutostartPlugin::AutostartPlugin(std::vector<std::string> launch_arguments,
                                 ExecutablePathSource executable_path, StoreFactory store)
    : m_launch_arguments(std::move(launch_arguments)),
      m_executable_path(std::move(executable_path)), m_store_factory(std::move(store)) {
}

Result<void> AutostartPlugin::initialize(runtime::AppContext& app) {
    auto path = m_executable_path();
    // On failure no store is made and m_app stays null.
    if (!path) {
        return std::unexpected(path.error());
    }
    m_app = &app;
    m_store = m_store_factory(platform::StartAtLoginEntry{
        .value_name = app.package().name,
        .executable_path = std::move(*path),
        .launch_arguments = m_launch_arguments,
    });
    return {};
}

bool AutostartPlugin::handle(runtime::Invocation& call) {
    auto const command = command_named(call.command);
    // An unknown name is declined with false and the call is not answered here.
    if (!command) {
        return false;
    }
    // The store is captured by shared pointer, so a task in flight keeps it alive even if the
    // plugin's pointer is later replaced.
    m_app->spawn([store = m_store, responder = call.responder, command = *command] {
        responder->respond(run(*store, command));
    });
    return true;
}

} // namespace velmora::plugins::autostart

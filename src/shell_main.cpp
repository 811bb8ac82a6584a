/*
 * Prepares and runs the application. It creates the invoke key and bridge script, registers
 * plugins, bridge extensions, setup hook and window handler on a Builder, builds the compiled
 * description on a big-stack thread, then builds and runs the app. A config::FatalStop escaping
 * start makes run_shell return exit code 101.
 */
#include "shell_main.h"

#include "bridge/bridge_host.h"
#include "bridge/bridge_script.h"
#include "bridge/invoke_key.h"
#include "config/compiled_app.h"
#include "config/fatal.h"
#include "platform/notifications.h"
#include "platform/system.h"
#include "platform/thread.h"
#include "plugins/autostart/autostart_plugin.h"
#include "plugins/core/core_plugins.h"
#include "plugins/notification/notification_plugin.h"
#include "runtime/backend.h"
#include "runtime/builder.h"
#include "runtime/source_position.h"
#include "shell/close_handling.h"
#include "shell/setup.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace {

using namespace velmora;

constexpr int FATAL_EXIT_CODE = 101;
constexpr std::size_t STARTUP_STACK_SIZE = 8 * 1024 * 1024;
constexpr char STARTUP_THREAD_NAME[] = "app-description";

// The description is one large construction with a large frame: it gets a thread with an 8 MiB
// stack, joined at once.
config::CompiledApp build_on_startup_thread(std::unique_ptr<config::AssetTable> assets) {
    // Stays empty if the build stopped with FatalStop; the check after the join turns that into a
    // stop on this thread.
    std::optional<config::CompiledApp> compiled;
    auto thread = platform::start_thread(STARTUP_THREAD_NAME, STARTUP_STACK_SIZE, [&] {
        config::set_current_thread_name(STARTUP_THREAD_NAME);
        try {
            compiled = config::build_compiled_app(std::move(assets));
        } catch (config::FatalStop const&) {
            // The thread's report is already written.
        }
    });
    if (!thread) {
        config::fatal(runtime::here(),
                      "unable to create thread with 8MiB stack: " + thread.error().message);
    }
    (*thread)->join();
    // Read only after the join above, because the thread writes compiled through its reference
    // capture.
    if (!compiled) {
        std::fputs("error while building the generated application description\n", stderr);
        throw config::FatalStop{};
    }
    return std::move(*compiled);
}

[[noreturn]] void start(std::shared_ptr<bridge::BridgeHost> bridge, runtime::Backend backend) {
    auto invoke_key = bridge::make_invoke_key();
    if (!invoke_key) {
        config::fatal(runtime::here(),
                      "failed to read the system random source: " + invoke_key.error().message);
    }
    runtime::Builder builder(*invoke_key,
                             bridge::make_bridge_script(platform::os_name(), *invoke_key));
    builder.plugin(std::make_unique<plugins::notification::NotificationPlugin>(
        platform::create_notification_service()));
    // The autostart plugin gets an empty argument list.
    builder.plugin(
        std::make_unique<plugins::autostart::AutostartPlugin>(std::vector<std::string>{}));
    builder.core_plugins(plugins::make_core_plugins(bridge->events(), bridge->channels()));
    builder.extensions(bridge);
    builder.setup(shell::setup_shell).on_window_event(shell::handle_window_event);

    auto compiled = build_on_startup_thread(config::make_asset_table());
    // build is called on an rvalue Builder, so the builder is not used afterwards.
    auto app = std::move(builder).build(std::move(compiled), std::move(backend));
    if (!app) {
        config::fatal(runtime::here(), "failed to run the application: " + app.error().message);
    }
    (*app)->run();
}

} // namespace

namespace velmora {

int run_shell(std::shared_ptr<bridge::BridgeHost> bridge, runtime::Backend backend) {
    try {
        // start is [[noreturn]], so control only comes back here through a caught FatalStop; any
        // other exception propagates.
        start(std::move(bridge), std::move(backend));
    } catch (config::FatalStop const&) {
        return FATAL_EXIT_CODE;
    }
}

} // namespace velmora

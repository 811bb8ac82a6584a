/*
 * Gathers plugins, hooks and handlers into AppParts through chained setters, then moves those
 * parts into a new App. build works only on an rvalue Builder, since m_parts is moved out and the
 * builder cannot be used again.
 */
#include "runtime/builder.h"

namespace velmora::runtime {

Builder::Builder(std::string invoke_key, std::string bridge_script) {
    m_parts.invoke_key = std::move(invoke_key);
    m_parts.bridge_script = std::move(bridge_script);
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
    m_parts.plugins.push_back(std::move(plugin));
    return *this;
}

// Replaces any earlier core plugin list instead of adding to it.
Builder& Builder::core_plugins(std::vector<std::unique_ptr<Plugin>> plugins) {
    m_parts.core_plugins = std::move(plugins);
    return *this;
}

Builder& Builder::extensions(std::shared_ptr<WebViewExtensions> extensions) {
    m_parts.extensions = std::move(extensions);
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    m_parts.setup = std::move(hook);
    return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
    m_parts.window_event_handlers.push_back(std::move(handler));
    return *this;
}

Result<std::unique_ptr<App>> Builder::build(config::CompiledApp compiled, Backend backend) && {
    // The event loop is created first; when that fails, nothing has been moved into m_parts yet.
    auto loop = backend.create_event_loop();
    if (!loop) {
        return std::unexpected(loop.error());
    }
    m_parts.loop = std::move(*loop);
    m_parts.compiled = std::move(compiled);
    m_parts.backend = std::move(backend);
    auto app = std::make_unique<App>(std::move(m_parts));
    // Plugins are initialised before extensions are attached; a failing plugin's error is returned
    // and the new App is destroyed with it.
    if (auto started = app->initialize_plugins(); !started) {
        return std::unexpected(started.error());
    }
    app->attach_extensions();
    return app;
}

} // namespace velmora::runtime

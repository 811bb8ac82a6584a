#pragma once

#include "config/compiled_app.h"
#include "platform/error.h"
#include "runtime/application.h"
#include "runtime/backend.h"
#include "runtime/plugin.h"
#include "runtime/window_event.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::runtime {

// Collects what the application is made of, then builds it. First thread.
class Builder {
public:
    Builder(std::string invoke_key, std::string bridge_script);

    // Appends to the plugin list; the runtime's own plugins follow them.
    Builder& plugin(std::unique_ptr<Plugin> plugin);
    // The runtime's own plugins, appended after the registered ones when the app is built.
    Builder& core_plugins(std::vector<std::unique_ptr<Plugin>> plugins);
    Builder& extensions(std::shared_ptr<WebViewExtensions> extensions);
    Builder& setup(SetupHook hook);
    Builder& on_window_event(WindowEventHandler handler);

    // Creates the event loop on the calling thread, appends and initialises the runtime's own
    // plugins, then initialises the registered ones in list order. No window exists afterwards.
    [[nodiscard]] Result<std::unique_ptr<App>> build(config::CompiledApp compiled,
                                                     Backend backend) &&;

private:
    AppParts m_parts;
};

} // namespace velmora::runtime

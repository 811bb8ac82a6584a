#pragma once

#include "runtime/plugin.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velmora::plugins {

// "plugin:app|…": the compiled application's name, version and identifier, the runtime's
// version and abilities, and page listeners for the application's events.
class AppPlugin final : public runtime::Plugin {
public:
    std::string_view name() const override { return "app"; }
    Result<void> initialize(runtime::AppContext& context) override;
    bool handle(runtime::Invocation& call) override;
    void on_window_destroyed(std::string_view label) override;
    void on_page_replaced(std::string_view label) override { on_window_destroyed(label); }

private:
    struct Listener {
        std::string webview_label;
        std::shared_ptr<runtime::Channel> channel;
    };

    Result<nlohmann::json> run(runtime::Invocation const& call);
    Result<nlohmann::json> register_listener(runtime::Invocation const& call);
    Result<nlohmann::json> remove_listener(runtime::Invocation const& call);

    runtime::AppContext* m_context = nullptr;
    std::mutex m_lock;
    // Event name → the channels that listen for it.
    std::map<std::string, std::vector<Listener>> m_listeners;
};

} // namespace velmora::plugins

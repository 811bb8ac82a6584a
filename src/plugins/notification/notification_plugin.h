#pragma once

#include "platform/notifications.h"
#include "plugins/notification/plugin_state.h"
#include "runtime/plugin.h"

#include <memory>
#include <optional>
#include <string_view>

namespace velmora::plugins::notification {

inline constexpr char PLUGIN_NAME[] = "notification";

// Desktop notifications: the page script that replaces window.Notification, and the commands
// "notify", "request_permission", "is_permission_granted", "register_action_types",
// "remove_active", "register_listener" and "remove_listener". Every other command is not its.
class NotificationPlugin final : public runtime::Plugin {
public:
    explicit NotificationPlugin(std::shared_ptr<platform::NotificationService> service);

    std::string_view name() const override { return PLUGIN_NAME; }
    [[nodiscard]] Result<void> initialize(runtime::AppContext& app) override;
    // The page script with the default options ("__TEMPLATE_windows__" replaced by "true").
    std::optional<runtime::PageScript> page_script() const override;
    bool handle(runtime::Invocation& call) override;
    void on_window_destroyed(std::string_view label) override;
    void on_page_replaced(std::string_view label) override { on_window_destroyed(label); }

private:
    void
    answer_later(runtime::Invocation& call,
                 runtime::InvokeAnswer (NotificationPlugin::*command)(runtime::Invocation const&));
    runtime::InvokeAnswer notify(runtime::Invocation const& call);
    runtime::InvokeAnswer request_permission(runtime::Invocation const& call);
    runtime::InvokeAnswer is_permission_granted(runtime::Invocation const& call);
    runtime::InvokeAnswer register_action_types(runtime::Invocation const& call);
    runtime::InvokeAnswer remove_active(runtime::Invocation const& call);
    runtime::InvokeAnswer register_listener(runtime::Invocation const& call);
    runtime::InvokeAnswer remove_listener(runtime::Invocation const& call);

    std::shared_ptr<platform::NotificationService> m_service;
    runtime::AppContext* m_app = nullptr;
    std::shared_ptr<NotificationPluginState> m_state;
};

} // namespace velmora::plugins::notification

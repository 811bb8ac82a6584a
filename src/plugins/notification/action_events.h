#pragma once

#include "platform/notifications.h"
#include "plugins/notification/plugin_state.h"
#include "plugins/notification/toast.h"

#include <memory>

#include <nlohmann/json.hpp>

namespace velmora::plugins::notification {

// "actionId" for a response: "tap" for a click on the toast or on a button whose id is empty.
std::string action_id(platform::ToastResponse const& response);

// Sends {"actionId", "inputValue": null, "notification": record} to the native handlers and then
// to every "actionPerformed" listener; a dismissal sends nothing.
void emit_action_performed(NotificationPluginState const& state,
                           platform::ToastResponse const& response,
                           nlohmann::json const& notification);

// Shows the toast and waits for its first response, which it emits; ends without effect when the
// toast fails to show or can no longer report. Blocks: runs on a thread of its own.
void wait_for_toast_response(ToastRequest const& request, nlohmann::json const& notification,
                             std::shared_ptr<NotificationPluginState const> const& state,
                             platform::NotificationService& service);

} // namespace velmora::plugins::notification

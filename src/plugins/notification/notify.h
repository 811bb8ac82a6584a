#pragma once

#include "platform/notifications.h"
#include "plugins/notification/plugin_state.h"
#include "runtime/plugin.h"

#include <cstddef>
#include <memory>

namespace velmora::plugins::notification {

inline constexpr char NOTIFICATION_THREAD_NAME[] = "notification";
inline constexpr std::size_t NOTIFICATION_THREAD_STACK_SIZE = 2 * 1024 * 1024;

// What "notify" reaches besides its call.
struct NotifyServices {
    runtime::AppContext& app;
    std::shared_ptr<NotificationPluginState> state;
    std::shared_ptr<platform::NotificationService> service;
};

// The "notify" command: reads "options", starts the toast and answers null without waiting for
// it. With someone listening for action events, the toast gets its buttons and a thread of its
// own that waits for the first response; otherwise it is shown on the task pool.
runtime::InvokeAnswer notify_toast(runtime::Invocation const& call, NotifyServices const& services);

} // namespace velmora::plugins::notification

/*
 * Carries out the "notify" command. It reads the options, builds a toast request from them and the
 * application description, and starts the toast in one of two ways, without waiting in either
 * case. If a native handler or an "actionPerformed" page listener exists, the toast gets the
 * buttons of its action type and a named, detached thread that waits for its response. Otherwise
 * the toast is shown on the task pool and its response is ignored. Whether anyone listens is
 * checked once per call, before the toast is built.
 */
#include "plugins/notification/notify.h"

#include "platform/thread.h"
#include "plugins/notification/action_events.h"
#include "plugins/notification/records.h"
#include "plugins/notification/toast.h"
#include "runtime/command_args.h"

namespace velmora::plugins::notification {
namespace {

// The request takes the application's identifier as its app id. An absent title falls back to the
// product name, an absent body becomes an empty string, and the sound is passed through unchanged.
ToastRequest start_request(NotificationRecord const& record,
                           config::AppDescription const& description) {
    ToastRequest request;
    request.app_id = description.identifier;
    request.title = record.title.value_or(description.product_name);
    request.body = record.body.value_or("");
    request.sound = record.sound;
    return request;
}

// Both conditions are checked under their own locks. Checking the handlers copies their vector
// only to test whether it is empty.
bool someone_listens(NotificationPluginState const& state) {
    return !state.action_handlers().empty() || state.has_listener(ACTION_PERFORMED_EVENT);
}

// Gives one button per action, in the order the type lists them, using each action's id and title.
// An unknown type id gives no buttons rather than an error.
std::vector<ToastButton> buttons_of(NotificationPluginState const& state,
                                    std::string const& action_type_id) {
    std::vector<ToastButton> buttons;
    if (auto const type = state.action_type(action_type_id)) {
        for (auto const& action : type->actions) {
            buttons.push_back({action.id, action.title});
        }
    }
    return buttons;
}

} // namespace

runtime::InvokeAnswer notify_toast(runtime::Invocation const& call,
                                   NotifyServices const& services) {
    auto record = runtime::read_argument(call, "options", read_notification_record);
    if (!record) {
        return runtime::error_answer(record.error().message);
    }
    auto request = start_request(*record, services.app.description());
    // Sampled once. A listener added after this point does not make this toast wait.
    bool const listening = someone_listens(*services.state);
    if (listening && record->action_type_id) {
        request.buttons = buttons_of(*services.state, *record->action_type_id);
    }
    auto notification = notification_to_json(*record);
    // If completing the request fails, nothing is shown and the error is the answer.
    auto completed = build_toast_request(std::move(request));
    if (!completed) {
        return runtime::error_answer(completed.error().message);
    }
    if (listening) {
        // The thread captures copies of the state and service pointers, so both stay alive for as
        // long as it waits.
        auto thread = platform::start_thread(
            NOTIFICATION_THREAD_NAME, NOTIFICATION_THREAD_STACK_SIZE,
            [request = std::move(*completed), notification = std::move(notification),
             state = services.state, service = services.service] {
                wait_for_toast_response(request, notification, state, *service);
            });
        // If the thread cannot be started, the caller gets an error and the toast is not shown.
        if (!thread) {
            return runtime::error_answer(thread.error().message);
        }
        (*thread)->detach();
    } else {
        // Only the service is captured, because no response is routed anywhere.
        services.app.spawn([request = std::move(*completed), service = services.service] {
            // Nobody waits for this toast, so whether it showed changes nothing.
            (void)show_toast(request, *service, [](platform::ToastResponse) {});
        });
    }
    // Answers null as soon as the toast has been started, not when it is shown.
    return runtime::json_answer(nullptr);
}

} // namespace velmora::plugins::notification

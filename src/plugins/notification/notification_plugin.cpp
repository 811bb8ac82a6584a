/*
 * Implements the notification plugin's commands and page script. handle looks the command up in a
 * fixed table, then either answers on the calling thread or moves the call into a task on the
 * application's pool through answer_later. initialize must run before any command is handled,
 * because it sets the application pointer and creates the shared state that notify, the listener
 * commands and register_action_types all use. Listeners registered from a web view are dropped
 * when that view is destroyed or its page is replaced. The permission commands answer granted as
 * constants, and remove_active only checks that its ids can be read.
 */
#include "plugins/notification/notification_plugin.h"

#include "embedded/notification.js.h"
#include "plugins/notification/notify.h"
#include "plugins/notification/records.h"
#include "runtime/command_args.h"
#include "runtime/json_reader.h"

#include <string>

namespace velmora::plugins::notification {
namespace {

// The marker in the embedded script that page_script replaces with WINDOWS_DEFAULT, at every place
// it occurs.
constexpr std::string_view WINDOWS_PLACEHOLDER = "__TEMPLATE_windows__";
// The default options: the permission is settled as granted without asking the shell.
constexpr std::string_view WINDOWS_DEFAULT = "true";

// Builds a new string from left to right and swaps each non-overlapping match of from for to. The
// next search starts just past the previous match. For example, replacing "__T__" with "true" in
// "a__T__b" appends "a" and then "true", moves position to 6, finds no further match, and appends
// "b" to give "atrueb".
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t position = 0;
    for (auto found = text.find(from); found != std::string_view::npos;
         found = text.find(from, position)) {
        result.append(text.substr(position, found - position)).append(to);
        position = found + from.size();
    }
    // Appends whatever follows the last match. When nothing matched, this is the whole text.
    result.append(text.substr(position));
    return result;
}

// The answer for commands that succeed but have nothing to return: JSON null.
runtime::InvokeAnswer null_answer() {
    return runtime::json_answer(nullptr);
}

} // namespace

// Stores only the service. m_app and m_state stay unset until initialize runs.
NotificationPlugin::NotificationPlugin(std::shared_ptr<platform::NotificationService> service)
    : m_service(std::move(service)) {
}

// Keeps a raw pointer to the context, so the context must stay alive while commands and their
// spawned tasks run. A new state object is created on each call.
Result<void> NotificationPlugin::initialize(runtime::AppContext& app) {
    m_app = &app;
    m_state = std::make_shared<NotificationPluginState>();
    return {};
}

std::optional<runtime::PageScript> NotificationPlugin::page_script() const {
    // Subframes get no bridge internals, so the script is for the main frame only.
    return runtime::PageScript{
        replace_all(embedded::notification_js, WINDOWS_PLACEHOLDER, WINDOWS_DEFAULT),
        runtime::MainFrameOnly::Yes};
}

// Finds call.command by a linear scan of COMMANDS. It returns true when the command is one of the
// table's seven names, which means the call will be answered; it returns false so that another
// handler can take the call.
bool NotificationPlugin::handle(runtime::Invocation& call) {
    using Command = runtime::InvokeAnswer (NotificationPlugin::*)(runtime::Invocation const&);
    // A table row. Asynchronous rows are answered later from the task pool. The others are
    // answered before handle returns, because they only touch the state under its locks.
    struct Entry {
        std::string_view name;
        Command command;
        bool asynchronous;
    };
    static constexpr Entry COMMANDS[] = {
        {"notify", &NotificationPlugin::notify, true},
        {"request_permission", &NotificationPlugin::request_permission, true},
        {"is_permission_granted", &NotificationPlugin::is_permission_granted, true},
        {"register_action_types", &NotificationPlugin::register_action_types, true},
        {"remove_active", &NotificationPlugin::remove_active, true},
        {"register_listener", &NotificationPlugin::register_listener, false},
        {"remove_listener", &NotificationPlugin::remove_listener, false},
    };
    for (auto const& entry : COMMANDS) {
        if (entry.name != call.command) {
            continue;
        }
        // answer_later moves the call out of its argument, so call must not be used after this
        // branch.
        if (entry.asynchronous) {
            answer_later(call, entry.command);
        } else {
            call.responder->respond((this->*entry.command)(call));
        }
        return true;
    }
    return false;
}

// Removes every listener registered from this label, so later action events are not sent on that
// web view's channels. on_page_replaced also comes through here.
void NotificationPlugin::on_window_destroyed(std::string_view label) {
    m_state->remove_listeners_of(label);
}

// The task owns the call, which was moved into the lambda, and it captures this. The plugin must
// therefore outlive every spawned task. The answer is sent from the pool thread.
void NotificationPlugin::answer_later(
    runtime::Invocation& call,
    runtime::InvokeAnswer (NotificationPlugin::*command)(runtime::Invocation const&)) {
    m_app->spawn([this, command, call = std::move(call)] {
        call.responder->respond((this->*command)(call));
    });
}

// Hands notify_toast the shared pointers to the state and the service, so toast threads started
// there keep both alive on their own.
runtime::InvokeAnswer NotificationPlugin::notify(runtime::Invocation const& call) {
    return notify_toast(call, NotifyServices{*m_app, m_state, m_service});
}

// Answers "granted" as a constant; no permission is looked up.
runtime::InvokeAnswer NotificationPlugin::request_permission(runtime::Invocation const&) {
    return runtime::json_answer("granted");
}

runtime::InvokeAnswer NotificationPlugin::is_permission_granted(runtime::Invocation const&) {
    return runtime::json_answer(true);
}

// Registers the types only if the whole "types" list reads. One bad element gives an error answer,
// and none of the types are registered.
runtime::InvokeAnswer NotificationPlugin::register_action_types(runtime::Invocation const& call) {
    auto types =
        runtime::read_argument(call, "types", runtime::list_reader(read_action_type_record));
    if (!types) {
        return runtime::error_answer(types.error().message);
    }
    m_state->register_action_types(std::move(*types));
    return null_answer();
}

runtime::InvokeAnswer NotificationPlugin::remove_active(runtime::Invocation const& call) {
    // The back end keeps no list of shown toasts, so there is nothing to remove: the ids are
    // only read.
    auto ids =
        runtime::read_argument(call, "notifications", runtime::list_reader(runtime::read_i32));
    // A malformed "notifications" argument still produces an error answer, even though the ids are
    // not used.
    if (!ids) {
        return runtime::error_answer(ids.error().message);
    }
    return null_answer();
}

// Both arguments must read before anything is stored. The "handler" value is turned into a channel
// for the calling web view. The entry keeps that view's label so that on_window_destroyed can
// remove it later.
runtime::InvokeAnswer NotificationPlugin::register_listener(runtime::Invocation const& call) {
    auto event = runtime::read_argument(call, "event", runtime::read_string);
    if (!event) {
        return runtime::error_answer(event.error().message);
    }
    auto channel = runtime::read_argument(call, "handler", [&](nlohmann::json const& value) {
        return m_app->channel(value, call.webview_label);
    });
    if (!channel) {
        return runtime::error_answer(channel.error().message);
    }
    m_state->add_listener({std::move(*event), std::move(*channel), call.webview_label});
    return null_answer();
}

// Removes entries by event name and channel number. A pair that matches nothing is not an error
// and still answers null.
runtime::InvokeAnswer NotificationPlugin::remove_listener(runtime::Invocation const& call) {
    auto event = runtime::read_argument(call, "event", runtime::read_string);
    if (!event) {
        return runtime::error_answer(event.error().message);
    }
    auto channel_id = runtime::read_argument(call, "channelId", runtime::read_u32);
    if (!channel_id) {
        return runtime::error_answer(channel_id.error().message);
    }
    m_state->remove_listener(*event, *channel_id);
    return null_answer();
}

} // namespace velmora::plugins::notification

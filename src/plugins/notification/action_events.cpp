/*
 * Shows a toast, blocks the calling thread until the toast reports a response or none can come any
 * more, and passes any response other than a dismissal on to the action handlers and listeners.
 * The response handler given to the platform shares one ResponseSender. The slot keeps the first
 * response offered, and when the last copy of the handler is destroyed, the sender's destructor
 * closes the slot and wakes the waiter.
 */
#include "plugins/notification/action_events.h"

#include <condition_variable>
#include <mutex>
#include <optional>

namespace velmora::plugins::notification {
namespace {

// A one-shot channel from the toast's reports to the waiting thread. It closes when the last
// sender goes, which tells the waiter that no response can come any more.
class ResponseSlot {
public:
    void offer(platform::ToastResponse response) {
        std::scoped_lock const guard(m_lock);
        // Only the first response is kept, and offers made after close are ignored.
        if (!m_response && !m_closed) {
            m_response = std::move(response);
            m_ready.notify_all();
        }
    }

    void close() {
        std::scoped_lock const guard(m_lock);
        m_closed = true;
        m_ready.notify_all();
    }

    std::optional<platform::ToastResponse> wait() {
        std::unique_lock guard(m_lock);
        // If a response arrived before the close, it is still returned; otherwise the result is
        // empty.
        m_ready.wait(guard, [this] { return m_response || m_closed; });
        return m_response;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::optional<platform::ToastResponse> m_response;
    bool m_closed = false;
};

// The sending end; the copies of the response handler share one, and the last copy to go closes
// the slot.
class ResponseSender {
public:
    explicit ResponseSender(std::shared_ptr<ResponseSlot> slot) : m_slot(std::move(slot)) {}
    // Copying is deleted and the sender is shared through a pointer, so close runs once, when the
    // last holder goes.
    ~ResponseSender() { m_slot->close(); }
    ResponseSender(ResponseSender const&) = delete;
    ResponseSender& operator=(ResponseSender const&) = delete;

    void send(platform::ToastResponse response) const { m_slot->offer(std::move(response)); }

private:
    std::shared_ptr<ResponseSlot> m_slot;
};

} // namespace

// A button click with arguments "reply" gives "reply". A click with empty arguments, or any other
// kind of response, gives "tap".
std::string action_id(platform::ToastResponse const& response) {
    if (response.kind == platform::ToastResponse::Kind::ButtonClick &&
        !response.arguments.empty()) {
        return response.arguments;
    }
    return "tap";
}

void emit_action_performed(NotificationPluginState const& state,
                           platform::ToastResponse const& response,
                           nlohmann::json const& notification) {
    // A dismissal raises no event.
    if (response.kind == platform::ToastResponse::Kind::Dismissal) {
        return;
    }
    nlohmann::json const payload = {
        {"actionId", action_id(response)}, {"inputValue", nullptr}, {"notification", notification}};
    for (auto const& handler : state.action_handlers()) {
        handler(payload);
    }
    state.send_to_listeners(ACTION_PERFORMED_EVENT, payload);
}

void wait_for_toast_response(ToastRequest const& request, nlohmann::json const& notification,
                             std::shared_ptr<NotificationPluginState const> const& state,
                             platform::NotificationService& service) {
    auto slot = std::make_shared<ResponseSlot>();
    // The sender is held through a shared pointer so that the handler stays copyable even though
    // ResponseSender is not.
    auto sender = std::make_shared<ResponseSender>(slot);
    platform::ToastResponseHandler handler =
        [sender = std::move(sender)](platform::ToastResponse response) {
            sender->send(std::move(response));
        };
    // When the toast cannot be shown, this returns at once instead of waiting on the slot.
    if (!show_toast(request, service, std::move(handler))) {
        return;
    }
    // Blocks until a response arrives or the slot closes. An empty result, meaning no response,
    // emits nothing.
    if (auto const response = slot->wait()) {
        emit_action_performed(*state, *response, notification);
    }
}

} // namespace velmora::plugins::notification

/*
 * Implements the plugin's three registries: native action handlers, page listeners and action
 * types. Each method takes the lock of the one collection it touches. The two readers that hand
 * data back, action_handlers and action_type, return copies taken under the lock, so callers use
 * them after the lock is released and are unaffected by later changes. send_to_listeners instead
 * works on the live list while holding its lock.
 */
#include "plugins/notification/plugin_state.h"

#include <algorithm>

namespace velmora::plugins::notification {

void NotificationPluginState::add_action_handler(ActionHandler handler) {
    std::scoped_lock const guard(m_handlers_lock);
    m_handlers.push_back(std::move(handler));
}

// Returns a copy, so the handlers can be run after this lock is released, and a handler that
// registers another handler does not block on it.
std::vector<ActionHandler> NotificationPluginState::action_handlers() const {
    std::scoped_lock const guard(m_handlers_lock);
    return m_handlers;
}

void NotificationPluginState::add_listener(ListenerEntry entry) {
    std::scoped_lock const guard(m_listeners_lock);
    m_listeners.push_back(std::move(entry));
}

// Entries are matched by the channel's id() and the event name. std::erase_if keeps the order of
// the survivors.
void NotificationPluginState::remove_listener(std::string_view event, std::uint32_t channel_id) {
    std::scoped_lock const guard(m_listeners_lock);
    std::erase_if(m_listeners, [&](ListenerEntry const& entry) {
        return entry.event == event && entry.channel->id() == channel_id;
    });
}

void NotificationPluginState::remove_listeners_of(std::string_view webview_label) {
    std::scoped_lock const guard(m_listeners_lock);
    std::erase_if(m_listeners,
                  [&](ListenerEntry const& entry) { return entry.webview_label == webview_label; });
}

// Only checks the event name; any web view's entry counts.
bool NotificationPluginState::has_listener(std::string_view event) const {
    std::scoped_lock const guard(m_listeners_lock);
    return std::ranges::any_of(m_listeners,
                               [&](ListenerEntry const& entry) { return entry.event == event; });
}

void NotificationPluginState::send_to_listeners(std::string_view event,
                                                nlohmann::json const& payload) const {
    std::scoped_lock const guard(m_listeners_lock);
    for (auto const& entry : m_listeners) {
        if (entry.event == event) {
            // Because the lock is held here, a channel's send must not call back into the listener
            // methods.
            entry.channel->send(payload);
        }
    }
}

// Types are applied in list order, so for two entries with the same id the later one wins.
void NotificationPluginState::register_action_types(std::vector<ActionTypeRecord> types) {
    std::scoped_lock const guard(m_types_lock);
    for (auto& type : types) {
        // The id is copied before the type is moved. Argument evaluation order is unspecified, so
        // reading type.id inside the call could see a moved-from string.
        auto id = type.id;
        m_types.insert_or_assign(std::move(id), std::move(type));
    }
}

// Returns a copy, which stays valid after the lock is released and after a later registration
// replaces this id.
std::optional<ActionTypeRecord> NotificationPluginState::action_type(std::string const& id) const {
    std::scoped_lock const guard(m_types_lock);
    auto const found = m_types.find(id);
    if (found == m_types.end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace velmora::plugins::notification

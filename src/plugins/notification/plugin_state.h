#pragma once

#include "plugins/notification/records.h"
#include "runtime/plugin.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::plugins::notification {

inline constexpr char ACTION_PERFORMED_EVENT[] = "actionPerformed";

// A page's listener for one event, on the channel the page passed as "handler".
struct ListenerEntry {
    std::string event;
    std::shared_ptr<runtime::Channel> channel;
    std::string webview_label;
};

// Code inside the application that wants action events; receives the event payload.
using ActionHandler = std::function<void(nlohmann::json const& payload)>;

// The plugin's state for the application's lifetime. Each collection has its own lock and no
// member holds two of them at once. Every member may be called from any thread.
class NotificationPluginState {
public:
    void add_action_handler(ActionHandler handler);
    std::vector<ActionHandler> action_handlers() const;

    void add_listener(ListenerEntry entry);
    // Removes every entry with this event and channel number; the rest keep their order.
    void remove_listener(std::string_view event, std::uint32_t channel_id);
    // Removes every entry registered from the web view with this label.
    void remove_listeners_of(std::string_view webview_label);
    bool has_listener(std::string_view event) const;
    // Sends the payload on the channel of each entry for the event, in list order, under the
    // listener lock.
    void send_to_listeners(std::string_view event, nlohmann::json const& payload) const;

    // Inserts each type under its id in order; a present id has its type replaced.
    void register_action_types(std::vector<ActionTypeRecord> types);
    std::optional<ActionTypeRecord> action_type(std::string const& id) const;

private:
    mutable std::mutex m_handlers_lock;
    std::vector<ActionHandler> m_handlers;
    mutable std::mutex m_listeners_lock;
    std::vector<ListenerEntry> m_listeners;
    mutable std::mutex m_types_lock;
    std::unordered_map<std::string, ActionTypeRecord> m_types;
};

} // namespace velmora::plugins::notification

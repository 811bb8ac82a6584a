#pragma once

#include "bridge/page_scripts.h"
#include "platform/error.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::bridge {

// Event names may hold only alphanumerics, "-", "/", ":" and "_".
[[nodiscard]] Result<void> check_event_name(std::string_view name);

// The listeners that pages registered, kept per web view and event, and the delivery of events
// to them through the page's listener dispatcher. Any thread.
class EventBus {
public:
    explicit EventBus(PageScripts& pages) : m_pages(pages) {}

    // Records a listener of the page and enters its handler callback in the page's table. With a
    // target label the listener hears what is emitted to that label; without one, what is
    // emitted to its own web view. Either way it hears what is emitted to everyone.
    [[nodiscard]] Result<std::uint32_t> listen(std::string const& webview_label,
                                               std::string const& event, std::uint32_t handler_id,
                                               std::optional<std::string> target = std::nullopt);
    [[nodiscard]] Result<void> unlisten(std::string const& webview_label, std::string const& event,
                                        std::uint32_t listener_id);
    // Every listener, or those that hear this label.
    [[nodiscard]] Result<void> emit(std::string const& event, nlohmann::json const& payload);
    [[nodiscard]] Result<void> emit_to(std::string const& label, std::string const& event,
                                       nlohmann::json const& payload);
    // Whether an event emitted to this label has a listener.
    bool has_listener(std::string_view label, std::string_view event);
    // How many listeners all pages hold.
    std::size_t listener_count();
    // A web view is gone: its listeners go with it.
    void forget_webview(std::string_view webview_label);

private:
    struct Listener {
        std::string webview_label;
        std::string event;
        std::uint32_t id;
        std::optional<std::string> target;

        bool hears(std::string_view label) const {
            return target ? *target == label : webview_label == label;
        }
    };
    void deliver(std::string const& event, nlohmann::json const& payload,
                 std::optional<std::string_view> only_label);

    PageScripts& m_pages;
    std::mutex m_lock;
    std::vector<Listener> m_listeners;
    std::uint32_t m_next_id = 1;
};

} // namespace velmora::bridge

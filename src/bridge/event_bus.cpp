/*
 * Keeps the listeners that pages register and turns listen, unlisten and emit into scripts run in
 * pages by label. Each public call checks the event name first, and an invalid name returns an
 * error before any state or page is touched. deliver collects the matching ids per web view under
 * the lock, then runs one dispatch script per web view after releasing it.
 */
#include "bridge/event_bus.h"
#include "runtime/json_text.h"

#include "config/names.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace velmora::bridge {
namespace {

constexpr char TABLE[] = "window.__internal_unstable_listeners_object_id__";
constexpr char DISPATCHER[] = "window.__internal_unstable_listeners_function_id__";

// Creates the table and the event's entry on first use, then maps the listener id to the handler
// id; for listener 3 and handler 7, the event's entry gains 3: 7.
std::string register_script(std::string const& event, std::uint32_t id, std::uint32_t handler_id) {
    std::string name = runtime::to_json_text(nlohmann::json(event));
    return std::string(TABLE) + " = " + TABLE + " || {}; (" + TABLE + "[" + name + "] = " + TABLE +
           "[" + name + "] || {})[" + std::to_string(id) + "] = " + std::to_string(handler_id) +
           ";";
}

std::string unregister_script(std::string const& event, std::uint32_t id) {
    return std::string("window.") + names::EVENT_INTERNALS + ".unregisterListener(" +
           runtime::to_json_text(nlohmann::json(event)) + ", " + std::to_string(id) + ");";
}

// The dispatcher is looked up when the script runs, and if it is undefined the script does
// nothing.
std::string dispatch_script(std::string const& event, nlohmann::json const& payload,
                            std::vector<std::uint32_t> const& ids) {
    nlohmann::json object = {{"event", event}, {"payload", payload}};
    return std::string("(function () { const dispatch = ") + DISPATCHER +
           "; if (dispatch) { dispatch(" + runtime::to_json_text(object) + ", " +
           runtime::to_json_text(nlohmann::json(ids)) + "); } })()";
}

} // namespace

Result<void> check_event_name(std::string_view name) {
    // An empty name passes, because all_of holds on an empty range.
    bool valid = std::ranges::all_of(name, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' ||
               c == '_';
    });
    if (!valid) {
        return make_error("only alphanumeric, '-', '/', ':', '_' permitted for event names: " +
                          std::string(name));
    }
    return {};
}

Result<std::uint32_t> EventBus::listen(std::string const& webview_label, std::string const& event,
                                       std::uint32_t handler_id,
                                       std::optional<std::string> target) {
    if (auto valid = check_event_name(event); !valid) {
        return std::unexpected(valid.error());
    }
    std::scoped_lock guard(m_lock);
    // Ids start at 1 and are shared by all web views. The registration script runs while the lock
    // is still held.
    std::uint32_t id = m_next_id++;
    m_listeners.push_back({webview_label, event, id, std::move(target)});
    m_pages.evaluate(webview_label, register_script(event, id, handler_id));
    return id;
}

Result<void> EventBus::unlisten(std::string const& webview_label, std::string const& event,
                                std::uint32_t listener_id) {
    if (auto valid = check_event_name(event); !valid) {
        return valid;
    }
    std::scoped_lock guard(m_lock);
    // When no listener matches, nothing is removed, but the unregister script is still sent to the
    // page.
    std::erase_if(m_listeners, [&](Listener const& listener) {
        return listener.webview_label == webview_label && listener.event == event &&
               listener.id == listener_id;
    });
    m_pages.evaluate(webview_label, unregister_script(event, listener_id));
    return {};
}

Result<void> EventBus::emit(std::string const& event, nlohmann::json const& payload) {
    if (auto valid = check_event_name(event); !valid) {
        return valid;
    }
    deliver(event, payload, std::nullopt);
    return {};
}

Result<void> EventBus::emit_to(std::string const& label, std::string const& event,
                               nlohmann::json const& payload) {
    if (auto valid = check_event_name(event); !valid) {
        return valid;
    }
    deliver(event, payload, label);
    return {};
}

bool EventBus::has_listener(std::string_view label, std::string_view event) {
    std::scoped_lock guard(m_lock);
    return std::ranges::any_of(m_listeners, [&](Listener const& listener) {
        return listener.event == event && listener.hears(label);
    });
}

std::size_t EventBus::listener_count() {
    std::scoped_lock guard(m_lock);
    return m_listeners.size();
}

void EventBus::forget_webview(std::string_view webview_label) {
    std::scoped_lock guard(m_lock);
    // Unlike unlisten, this sends no script to the page.
    std::erase_if(m_listeners, [&](Listener const& listener) {
        return listener.webview_label == webview_label;
    });
}

void EventBus::deliver(std::string const& event, nlohmann::json const& payload,
                       std::optional<std::string_view> only_label) {
    // Grouping by web view gives each view a single script however many of its listeners match.
    std::map<std::string, std::vector<std::uint32_t>> ids_by_webview;
    {
        std::scoped_lock guard(m_lock);
        for (auto const& listener : m_listeners) {
            // emit passes no label, so every listener of the event is taken; emit_to keeps only
            // those that hear the label.
            if (listener.event == event && (!only_label || listener.hears(*only_label))) {
                ids_by_webview[listener.webview_label].push_back(listener.id);
            }
        }
    }
    for (auto const& [webview, ids] : ids_by_webview) {
        m_pages.evaluate(webview, dispatch_script(event, payload, ids));
    }
}

} // namespace velmora::bridge

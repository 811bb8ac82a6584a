/*
 * Answers the window commands about windows, monitors and the pointer. Desktop-wide commands are
 * handled directly in run. Commands on a single window first find that window by label, its own
 * when absent, and then run_on_window runs the matching entry of a static command table. The one
 * exception is current_monitor, which is answered from window geometry. handle queues every
 * accepted command on the loop, and each answer reads live state from the backend and the window
 * at that point.
 */
#include "plugins/core/window_plugin.h"

#include "bridge/startup_scripts.h"
#include "plugins/core/command_answer.h"
#include "plugins/core/geometry_json.h"
#include "runtime/command_args.h"
#include "runtime/json_reader.h"
#include "runtime/window.h"

#include <algorithm>
#include <functional>

namespace velmora::plugins {
namespace {

using nlohmann::json;
using platform::Monitor;
using platform::PixelRect;
using platform::Window;

// These commands need no window; run answers them before it looks up a label.
constexpr std::string_view DESKTOP_COMMANDS[] = {
    "activity_name",      "available_monitors", "cursor_position",  "get_all_windows",
    "monitor_from_point", "primary_monitor",    "scene_identifier",
};

// The commands on one window, each a question to the window system or a window operation.
using WindowCommand = std::function<Result<json>(runtime::Window&, Window&)>;

// Turns a void result into a null answer, and passes its error through unchanged.
Result<json> done(Result<void> const& result) {
    return result ? Result<json>(json(nullptr)) : std::unexpected(result.error());
}

// An unknown theme is answered as null rather than as a guess.
json theme_json(std::optional<platform::Theme> theme) {
    if (!theme) {
        return nullptr;
    }
    return *theme == platform::Theme::Dark ? "dark" : "light";
}

// One template makes a query for any boolean flag in WindowAttributes; for example, the
// is_maximized entry answers attributes().maximised.
template <bool platform::WindowAttributes::*FLAG> WindowCommand attribute() {
    return [](runtime::Window&, Window& native) {
        return json(native.attributes().*FLAG);
    };
}

// The answer is null whether or not the window changed.
Result<json> toggle_maximised(runtime::Window&, Window& native) {
    // A window that the user may not resize keeps its size.
    auto const attributes = native.attributes();
    if (attributes.resizable) {
        native.set_maximised(!attributes.maximised);
    }
    return json(nullptr);
}

// Edges are computed in 64 bits. For example, {0,0,100,100} and {50,50,100,100} give left 50, top
// 50, right 100 and bottom 100, so the overlap is 50 × 50 = 2500. Rectangles that only touch give
// 0.
std::uint64_t overlap(PixelRect const& a, PixelRect const& b) {
    auto const left = std::max(a.x, b.x);
    auto const top = std::max(a.y, b.y);
    auto const right = std::min(a.x + std::int64_t{a.width}, b.x + std::int64_t{b.width});
    auto const bottom = std::min(a.y + std::int64_t{a.height}, b.y + std::int64_t{b.height});
    if (right <= left || bottom <= top) {
        return 0;
    }
    return static_cast<std::uint64_t>(right - left) * static_cast<std::uint64_t>(bottom - top);
}

// The right and bottom edges are excluded, so on a monitor at {0,0,1920,1080} the point x = 1920
// lies outside it and can belong to the next monitor.
bool contains(PixelRect const& rect, double x, double y) {
    return x >= double(rect.x) && y >= double(rect.y) && x < double(rect.x + rect.width) &&
           y < double(rect.y + rect.height);
}

// The monitor that holds the largest part of the window; null when it is on none.
json monitor_of(std::vector<Monitor> const& monitors, PixelRect const& window) {
    Monitor const* best = nullptr;
    std::uint64_t best_overlap = 0;
    for (auto const& monitor : monitors) {
        // The comparison is strict and best_overlap starts at 0, so a window on no monitor gives
        // null, and a tie keeps the earlier monitor.
        if (auto const shared = overlap(monitor.bounds, window); shared > best_overlap) {
            best = &monitor;
            best_overlap = shared;
        }
    }
    return best ? monitor_json(*best) : json(nullptr);
}

// The table is built once, on first use. It lists every window command except current_monitor,
// which needs the backend's monitors.
std::map<std::string_view, WindowCommand> const& window_commands() {
    using A = platform::WindowAttributes;
    static std::map<std::string_view, WindowCommand> const commands = {
        {"hide",
         [](runtime::Window& window, Window&) {
             return done(runtime::hide_window(window));
         }},
        {"show",
         [](runtime::Window& window, Window&) {
             return done(runtime::show_window(window));
         }},
        {"set_focus",
         [](runtime::Window& window, Window&) {
             return done(runtime::focus_window(window));
         }},
        {"internal_toggle_maximize", toggle_maximised},
        {"inner_position",
         [](runtime::Window&, Window& native) {
             return json(position_json(native.inner_rect()));
         }},
        {"outer_position",
         [](runtime::Window&, Window& native) {
             return json(position_json(native.outer_rect()));
         }},
        {"inner_size",
         [](runtime::Window&, Window& native) {
             return json(size_json(native.inner_rect()));
         }},
        {"outer_size",
         [](runtime::Window&, Window& native) {
             return json(size_json(native.outer_rect()));
         }},
        {"scale_factor",
         [](runtime::Window&, Window& native) {
             return json(native.scale_factor());
         }},
        {"title",
         [](runtime::Window&, Window& native) {
             return json(native.title());
         }},
        {"theme",
         [](runtime::Window&, Window& native) {
             return theme_json(native.theme());
         }},
        {"is_visible",
         [](runtime::Window&, Window& native) {
             return json(native.is_visible());
         }},
        {"is_minimized",
         [](runtime::Window&, Window& native) {
             return json(native.is_minimised());
         }},
        {"is_focused",
         [](runtime::Window&, Window& native) {
             return json(native.is_foreground());
         }},
        {"is_maximized", attribute<&A::maximised>()},
        {"is_fullscreen", attribute<&A::fullscreen>()},
        {"is_always_on_top", attribute<&A::always_on_top>()},
        {"is_decorated", attribute<&A::decorated>()},
        {"is_resizable", attribute<&A::resizable>()},
        {"is_closable", attribute<&A::closable>()},
        {"is_minimizable", attribute<&A::minimizable>()},
        {"is_maximizable", attribute<&A::maximizable>()},
        {"is_enabled", attribute<&A::enabled>()},
    };
    return commands;
}

// current_monitor is added by hand because window_commands leaves it out.
bool is_window_command(std::string_view command) {
    return window_commands().contains(command) || command == "current_monitor";
}

} // namespace

Result<void> WindowPlugin::initialize(runtime::AppContext& context) {
    m_context = &context;
    return {};
}

std::optional<runtime::PageScript> WindowPlugin::page_script() const {
    return bridge::window_plugin_script();
}

// A command belongs here if it is either a window command or a desktop command.
bool WindowPlugin::handle(runtime::Invocation& call) {
    if (!is_window_command(call.command) &&
        std::ranges::find(DESKTOP_COMMANDS, call.command) == std::end(DESKTOP_COMMANDS)) {
        return false;
    }
    // Windows and the window system answer on the loop thread only.
    answer_on_loop(*m_context, call,
                   [this](runtime::Invocation const& owned) { return run(owned); });
    return true;
}

Result<json> WindowPlugin::run(runtime::Invocation const& call) const {
    auto const& command = call.command;
    auto const& backend = m_context->backend();
    // These two are accepted so that they answer with an explicit error rather than as unknown
    // commands.
    if (command == "activity_name" || command == "scene_identifier") {
        return make_error("`" + command + "` is not supported on this platform");
    }
    if (command == "get_all_windows") {
        json labels = json::array();
        for (auto const& window : m_context->windows()) {
            labels.push_back(window->label());
        }
        return labels;
    }
    if (command == "available_monitors") {
        json list = json::array();
        for (auto const& monitor : backend.monitors()) {
            list.push_back(monitor_json(monitor));
        }
        return list;
    }
    if (command == "primary_monitor") {
        auto const monitors = backend.monitors();
        // When no monitor is flagged primary, the answer is null.
        auto const primary = std::ranges::find_if(monitors, &Monitor::primary);
        return primary != monitors.end() ? monitor_json(*primary) : json(nullptr);
    }
    if (command == "monitor_from_point") {
        return monitor_from_point(call);
    }
    if (command == "cursor_position") {
        auto const point = backend.cursor_position();
        return point ? Result<json>(json{{"x", point->x}, {"y", point->y}})
                     : std::unexpected(point.error());
    }
    auto const label = runtime::read_optional_argument(call, "label", runtime::read_string);
    if (!label) {
        return std::unexpected(label.error());
    }
    // Only a window with a native window counts as found, so a window without one is reported as
    // not found.
    auto const wanted = label->value_or(call.window_label);
    for (auto const& window : m_context->windows()) {
        if (window->label() == wanted && window->native()) {
            return run_on_window(call, *window);
        }
    }
    return make_error("window `" + wanted + "` not found");
}

Result<json> WindowPlugin::run_on_window(runtime::Invocation const& call,
                                         runtime::Window& window) const {
    auto& native = *window.native();
    if (call.command == "current_monitor") {
        return monitor_of(m_context->backend().monitors(), native.outer_rect());
    }
    // at cannot miss here: handle admitted this command through is_window_command, and
    // current_monitor returned above.
    return window_commands().at(call.command)(window, native);
}

Result<json> WindowPlugin::monitor_from_point(runtime::Invocation const& call) const {
    auto const x = runtime::read_argument(call, "x", runtime::read_f64);
    if (!x) {
        return std::unexpected(x.error());
    }
    auto const y = runtime::read_argument(call, "y", runtime::read_f64);
    if (!y) {
        return std::unexpected(y.error());
    }
    // The first monitor that contains the point wins, and a point on no monitor answers null.
    for (auto const& monitor : m_context->backend().monitors()) {
        if (contains(monitor.bounds, *x, *y)) {
            return monitor_json(monitor);
        }
    }
    return json(nullptr);
}

} // namespace velmora::plugins

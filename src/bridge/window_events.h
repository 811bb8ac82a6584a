#pragma once

#include "runtime/window_event.h"

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora::bridge {

// Who hears a window event: the pages of that window, or every listening page (for the events
// that tell one window's pages about another window).
enum class Audience { Window, EveryPage };

struct PageEvent {
    std::string_view name;
    nlohmann::json payload;
    Audience audience = Audience::Window;
};

// The event a window's event becomes for pages: its built-in name and its payload.
PageEvent page_event_of(std::string const& label, runtime::WindowEvent const& event);

} // namespace velmora::bridge

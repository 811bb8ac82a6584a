#pragma once

#include <string_view>
#include <vector>

namespace velmora::config {

// The core script API: its modules joined into one function expression that is called at once,
// so they share one scope. Made on first use and kept for the life of the process; any thread.
std::string_view core_script_api_text();

// Every page's start-up scripts end with these, in this order: the core API, then the
// start-at-login API, then the notification API.
std::vector<std::string_view> script_api_texts();

} // namespace velmora::config

#pragma once

#include "runtime/plugin.h"

#include <memory>
#include <vector>

namespace velmora::runtime {

// The runtime's own plugins in list order: path, event, window, webview, app, resources, image,
// menu, tray and the channel plugin. They handle no command yet.
std::vector<std::unique_ptr<Plugin>> make_core_plugins();

} // namespace velmora::runtime

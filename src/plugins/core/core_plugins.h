#pragma once

#include "bridge/channel_data_store.h"
#include "bridge/event_bus.h"
#include "runtime/plugin.h"

#include <memory>
#include <vector>

namespace velmora::plugins {

// The runtime's own plugins in list order: path, event, window, webview, app, resources, image,
// menu, tray and the channel plugin. Resources, image, menu and tray serve no command yet.
std::vector<std::unique_ptr<runtime::Plugin>> make_core_plugins(bridge::EventBus& events,
                                                                bridge::ChannelDataStore& channels);

} // namespace velmora::plugins

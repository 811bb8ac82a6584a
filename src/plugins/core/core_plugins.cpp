/*
 * Builds the runtime's own plugin list in a fixed order. The event plugin is given the bus, the
 * channel plugin the data store, and the resources, image, menu and tray plugins all share one
 * resource table.
 */
#include "plugins/core/core_plugins.h"

#include "plugins/core/app_plugin.h"
#include "plugins/core/channel_plugin.h"
#include "plugins/core/event_plugin.h"
#include "plugins/core/image_plugin.h"
#include "plugins/core/menu_plugin.h"
#include "plugins/core/resources_plugin.h"
#include "plugins/core/tray_plugin.h"
#include "plugins/core/path_plugin.h"
#include "plugins/core/webview_plugin.h"
#include "plugins/core/window_plugin.h"

namespace velmora::plugins {

std::vector<std::unique_ptr<runtime::Plugin>>
make_core_plugins(bridge::EventBus& events, bridge::ChannelDataStore& channels) {
    // The event and channel plugins keep references to the bus and the store, so both must outlive
    // the returned plugins. Callers receive the plugins in the order they are pushed here.
    std::vector<std::unique_ptr<runtime::Plugin>> plugins;
    plugins.push_back(std::make_unique<PathPlugin>());
    plugins.push_back(std::make_unique<EventPlugin>(events));
    plugins.push_back(std::make_unique<WindowPlugin>());
    plugins.push_back(std::make_unique<WebviewPlugin>());
    plugins.push_back(std::make_unique<AppPlugin>());
    // One table for the application: images, menus and tray icons name each other by number.
    auto resources = std::make_shared<runtime::ResourceTable>();
    plugins.push_back(std::make_unique<ResourcesPlugin>(resources));
    plugins.push_back(std::make_unique<ImagePlugin>(resources));
    plugins.push_back(std::make_unique<MenuPlugin>(resources));
    plugins.push_back(std::make_unique<TrayPlugin>(resources));
    plugins.push_back(std::make_unique<ChannelPlugin>(channels));
    return plugins;
}

} // namespace velmora::plugins

/*
 * Answers only the "fetch" command by passing the call's headers and the shared channel data store
 * to the bridge and responding with what it returns.
 */
#include "plugins/core/channel_plugin.h"

#include "bridge/channel_delivery.h"
#include "config/names.h"

namespace velmora::plugins {

std::string_view ChannelPlugin::name() const {
    return names::CHANNEL_PLUGIN;
}

bool ChannelPlugin::handle(runtime::Invocation& call) {
    if (call.command != "fetch") {
        return false;
    }
    call.responder->respond(bridge::fetch_channel_data(call.headers, m_store));
    return true;
}

} // namespace velmora::plugins

#pragma once

#include "bridge/channel_data_store.h"
#include "bridge/dispatcher.h"
#include "bridge/page_scripts.h"
#include "bridge/protocol_message.h"

#include <functional>
#include <string>
#include <string_view>

namespace velmora::bridge {

using FinishRequest = std::function<void(ProtocolAnswer)>;

// The request protocol: answers OPTIONS and refuses other methods itself, reads a POST and hands
// it to the dispatcher, whose answer finishes the request (a wrong key leaves it unanswered).
void handle_ipc_request(ProtocolRequest request, CallSite const& site, Dispatcher const& dispatcher,
                        FinishRequest finish);

// A message the page posted through the web view; answers go back as scripts in that page.
void handle_posted_message(std::string_view text, std::string_view page_url, CallSite const& site,
                           Dispatcher const& dispatcher, PageScripts& pages,
                           ChannelDataStore& store);

} // namespace velmora::bridge

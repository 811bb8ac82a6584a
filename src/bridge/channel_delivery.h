#pragma once

#include "bridge/channel_data_store.h"
#include "runtime/plugin.h"

#include <cstdint>
#include <string>

namespace velmora::bridge {

inline constexpr std::size_t MAX_INLINE_RAW_BYTES = 1023;
inline constexpr std::size_t MAX_INLINE_JSON_BYTES = 8191;

// The script that hands a payload to the page's callback with this id: small payloads inline,
// larger ones parked in the store and fetched by the page with the channel-fetch command.
std::string channel_delivery_script(std::uint32_t callback_id, runtime::SuccessBody body,
                                    ChannelDataStore& store);

// The channel-fetch command: the body stored under the number in the channel-id header.
runtime::InvokeAnswer
fetch_channel_data(std::map<std::string, std::string> const& lower_cased_headers,
                   ChannelDataStore& store);

} // namespace velmora::bridge

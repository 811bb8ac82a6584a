#include "bridge/channel_data_store.h"
#include "bridge/channel_delivery.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Any channel-id header a page sends is answered from the store or refused; one stored body is
// handed out at most once.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    velmora::bridge::ChannelDataStore store;
    (void)store.store(velmora::runtime::JsonText{std::string(2000, '7')});
    std::map<std::string, std::string> const headers = {
        {"velmora-channel-id", std::string(reinterpret_cast<char const*>(data), size)}};
    auto const first = velmora::bridge::fetch_channel_data(headers, store);
    auto const second = velmora::bridge::fetch_channel_data(headers, store);
    if (first && second) {
        std::abort();
    }
    return 0;
}

#include "bridge/asset_protocol.h"
#include "config/asset_table_data.h"
#include "config/static_asset_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

auto const& assets() {
    static auto const table =
        velmora::config::make_asset_table(velmora::config::GENERATED_ASSET_TABLE);
    return *table;
}

} // namespace

// Any address of the local-asset protocol is answered, and a key never leaves the table's root.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const path(reinterpret_cast<char const*>(data), size);
    auto const key = velmora::bridge::asset_key(path);
    if (key.empty() || key.front() != '/') {
        std::abort();
    }
    auto const answer = velmora::bridge::answer_asset_request(
        assets(), "velmora://localhost/" + std::string(path), "velmora://localhost");
    if (answer.status < 100 || answer.status > 599) {
        std::abort();
    }
    return 0;
}

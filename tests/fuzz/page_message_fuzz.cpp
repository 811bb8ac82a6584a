#include "bridge/invoke_key.h"
#include "bridge/invoke_request.h"
#include "bridge/json_reading.h"
#include "bridge/posted_key.h"
#include "bridge/posted_message.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace velmora::bridge;

// A posted message either does not read or gives a payload that writes back to text reading as
// the same value, and the key that the quick look finds is the one the full read gives.
void read_as_posted_message(std::string_view text) {
    auto const key = posted_invoke_key(text);
    auto const message = read_posted_message(text);
    if (!message) {
        return;
    }
    auto const comparable = [](std::string const& text) {
        return text.size() <= INVOKE_KEY_LENGTH &&
               std::ranges::all_of(text, [](char c) { return c >= 0 && c < 0x80; });
    };
    if (comparable(message->invoke_key) != (key && comparable(*key)) ||
        (comparable(message->invoke_key) && *key != message->invoke_key)) {
        std::abort();
    }
    auto const written =
        message->payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    auto const again = parse_json(written);
    if (!again || *again != message->payload) {
        std::abort();
    }
}

// The same bytes as the JSON body of a request-protocol POST.
void read_as_request_body(std::uint8_t const* data, std::size_t size) {
    ProtocolRequest const request{
        .method = "POST",
        .uri = "ipc://localhost/plugin%3Aprobe%7Cgo",
        .headers = {{"Content-Type", "application/json"},
                    {"Velmora-Invoke-Key", "key"},
                    {"Origin", "https://workbench.velmora.example"},
                    {"Velmora-Callback", "1"},
                    {"Velmora-Error", "2"}},
    };
    PageAddresses pages;
    if (auto call = parse_protocol_head(request, pages)) {
        (void)read_protocol_body(call->body_kind, {data, data + size});
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    read_as_posted_message({reinterpret_cast<char const*>(data), size});
    read_as_request_body(data, size);
    return 0;
}

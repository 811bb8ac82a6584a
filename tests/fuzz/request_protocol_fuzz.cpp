#include "bridge/invoke_request.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

// A POST of the request protocol with page-chosen address, headers and body: it is read or
// refused, never more.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    velmora::bridge::ProtocolRequest request;
    request.method = input.PickValueInArray({"POST", "GET", "OPTIONS", "post", ""});
    request.uri = "ipc://localhost/" + input.ConsumeRandomLengthString(256);
    auto const header_count = input.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < header_count; ++i) {
        std::string name =
            input.PickValueInArray({"Content-Type", "Velmora-Invoke-Key", "Velmora-Callback",
                                    "Velmora-Error", "Origin", "Referer", "content-type", "X"});
        request.headers.emplace_back(std::move(name), input.ConsumeRandomLengthString(128));
    }
    velmora::bridge::PageAddresses pages;
    if (auto call = velmora::bridge::parse_protocol_head(request, pages)) {
        (void)velmora::bridge::read_protocol_body(call->body_kind,
                                                  input.ConsumeRemainingBytes<std::uint8_t>());
    }
    return 0;
}

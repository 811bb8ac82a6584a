#include "config/url.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Any input either fails or gives a URL whose serialisation parses back to itself.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    auto const url = velmora::config::Url::parse(input);
    if (!url) {
        return 0;
    }
    auto const again = velmora::config::Url::parse(url->href());
    if (!again || again->href() != url->href()) {
        std::abort();
    }
    return 0;
}

#include "config/url.h"
#include "config/url_pattern.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A grant's URL pattern and a page address, split at the first line feed: the pattern compiles
// or is refused, and testing an address against it never fails.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    auto const split = input.find('\n');
    if (split == std::string_view::npos) {
        (void)velmora::config::UrlPattern::compile(input);
        return 0;
    }
    auto const pattern = velmora::config::UrlPattern::compile(input.substr(0, split));
    auto const url = velmora::config::Url::parse(input.substr(split + 1));
    if (pattern && url) {
        (void)(*pattern)->test(*url);
    }
    return 0;
}

#include "config/permission/label_pattern.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// A pattern and a label, split at the first line feed. A pattern matches itself when it holds no
// special character; matching never fails otherwise.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    auto const split = input.find('\n');
    auto const source = input.substr(0, split);
    auto const label = split == std::string_view::npos ? input : input.substr(split + 1);
    auto const pattern = velmora::config::LabelPattern::compile(source);
    if (!pattern) {
        return 0;
    }
    (void)pattern->matches(label);
    if (source.find_first_of("*?[]\\") == std::string_view::npos && !pattern->matches(source)) {
        std::abort();
    }
    return 0;
}

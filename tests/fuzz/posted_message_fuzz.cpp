#include "bridge/posted_message.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// Any text a frame posts is read or refused with a message, never more.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    (void)velmora::bridge::read_posted_message(text);
    return 0;
}

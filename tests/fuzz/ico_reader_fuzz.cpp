#include "platform/gtk/ico_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// Any icon file is refused or decoded into images of exactly the size their entry states.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    auto const entries = velmora::platform::read_ico_directory(std::span(data, size));
    if (!entries || entries->empty()) {
        return 0;
    }
    auto const& entry = velmora::platform::pick_ico_entry(*entries, 32, 32);
    auto const image = velmora::platform::decode_ico_entry(entry);
    if (!image) {
        return 0;
    }
    auto const pixels = std::size_t{image->width} * image->height * 4;
    if (image->mask.size() != pixels || (image->colour && image->colour->size() != pixels)) {
        std::abort();
    }
    return 0;
}

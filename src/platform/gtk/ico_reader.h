#pragma once

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora::platform {

// One image of an icon file as its directory describes it; `data` lies inside the file.
struct IcoEntry {
    std::uint32_t width = 0; // 256 where the directory writes 0
    std::uint32_t height = 0;
    std::span<std::uint8_t const> data;
};

// An entry decoded into the two bitmaps an icon is made of: rows from top to bottom, four bytes
// a pixel in the order blue, green, red, alpha.
struct IcoImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<std::vector<std::uint8_t>> colour; // absent for a monochrome (1-bit) entry
    // Black (0, 0, 0) where the colour image shows, white (255, 255, 255) where it does not.
    std::vector<std::uint8_t> mask;
};

// The entries of an .ico file; refuses a directory or an entry that does not fit in the file.
// Any thread.
[[nodiscard]] Result<std::vector<IcoEntry>> read_ico_directory(std::span<std::uint8_t const> file);

// The entry of exactly width × height, else the smallest one larger in both directions, else the
// largest; the first of equals. `entries` must not be empty. Any thread.
IcoEntry const& pick_ico_entry(std::span<IcoEntry const> entries, std::uint32_t width,
                               std::uint32_t height);

// Decodes a 32-bit or 1-bit BMP entry (bottom-up XOR image and AND mask) or a PNG entry. Refuses
// an entry whose image header disagrees with the directory or whose pixels run past its data.
// Any thread.
[[nodiscard]] Result<IcoImage> decode_ico_entry(IcoEntry const& entry);

} // namespace velmora::platform

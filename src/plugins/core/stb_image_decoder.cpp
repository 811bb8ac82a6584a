// The one file that compiles stb_image, limited to the formats pages may hand in.
#include "plugins/core/stb_image_decoder.h"

#include <limits>
#include <memory>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// Matches MAX_IMAGE_SIDE, so stb_image itself also refuses any side beyond the limit checked
// below.
#define STBI_MAX_DIMENSIONS 16384
#include <stb/stb_image.h>

namespace velmora::plugins {
namespace {

// Frees stb_image's pixel buffer with stb_image's own free function when the unique_ptr holding it
// goes away, on every return path.
struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

// Reads stb_image's last failure reason. A null reason becomes a fixed message.
std::string reason() {
    char const* text = stbi_failure_reason();
    return text ? text : "unknown failure";
}

} // namespace

// The sides are checked before the product, so the multiplication is at most 16384 × 16384 and
// cannot overflow 64 bits. For example, 4096 × 4096 is exactly 2^24 pixels and is allowed, while
// 4097 × 4096 is not.
bool image_size_allowed(std::uint64_t width, std::uint64_t height) {
    return width != 0 && height != 0 && width <= MAX_IMAGE_SIDE && height <= MAX_IMAGE_SIDE &&
           width * height <= MAX_IMAGE_PIXELS;
}

Result<platform::RgbaImage> decode_png_or_bmp(std::span<std::uint8_t const> file) {
    // stb_image takes the length as an int, so a larger file is refused rather than truncated.
    if (file.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return make_error("the image file is too large");
    }
    int const length = static_cast<int>(file.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // The header alone says how large the image would be, before anything is allocated.
    if (!stbi_info_from_memory(file.data(), length, &width, &height, &channels)) {
        return make_error("the image cannot be decoded: " + reason());
    }
    if (!image_size_allowed(static_cast<std::uint32_t>(width),
                            static_cast<std::uint32_t>(height))) {
        return make_error("the image is too large: " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels");
    }
    std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_memory(file.data(), length, &width, &height, &channels, STBI_rgb_alpha));
    if (!pixels) {
        return make_error("the image cannot be decoded: " + reason());
    }
    // STBI_rgb_alpha forces four bytes per pixel whatever channels the file has, so the buffer is
    // exactly width × height × 4 bytes.
    std::size_t const size =
        std::size_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height) * 4;
    return platform::RgbaImage{std::vector<std::uint8_t>(pixels.get(), pixels.get() + size),
                               static_cast<std::uint32_t>(width),
                               static_cast<std::uint32_t>(height)};
}

} // namespace velmora::plugins

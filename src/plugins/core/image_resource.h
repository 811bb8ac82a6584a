#pragma once

#include "platform/error.h"
#include "platform/image.h"
#include "runtime/resource_table.h"

#include <cstdint>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::plugins {

// An image a page made; never changed, so any thread may read it.
class ImageResource final : public runtime::Resource {
public:
    static constexpr char KIND[] = "an image";
    explicit ImageResource(platform::RgbaImage image) : image(std::move(image)) {}
    platform::RgbaImage const image;
};

// Pixels with their size; refuses sizes beyond the limits and a byte count other than
// width × height × 4.
[[nodiscard]] Result<platform::RgbaImage>
image_from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);

// Reads and decodes a PNG or ICO file of bounded size. Any thread.
[[nodiscard]] Result<platform::RgbaImage> image_from_file(std::filesystem::path const& path);

// An image as a page names it in an argument: the number of an image resource, an object
// {"rgba", "width", "height"}, the bytes of a PNG or ICO file (an array of numbers), or a path.
[[nodiscard]] Result<platform::RgbaImage> read_image(nlohmann::json const& value,
                                                     runtime::ResourceTable const& resources);

// The same for an argument that is not a number: the image is in the argument or its file, so
// nothing is looked up. Any thread.
[[nodiscard]] Result<platform::RgbaImage> read_image_data(nlohmann::json const& value);

} // namespace velmora::plugins

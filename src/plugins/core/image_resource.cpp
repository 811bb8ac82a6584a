/*
 * Turns each way a page can name an image into a checked RGBA image: raw pixels with a size, a
 * file path, the bytes of an encoded file, or the id of a stored ImageResource. read_image takes
 * integers as resource ids and hands every other value to read_image_data, which dispatches on the
 * JSON type. Every path ends in image_from_rgba, image_from_file or decode_image. File reads are
 * capped in size before any buffer is allocated. Failures come back as Result errors whose
 * messages name the argument or the file.
 */
#include "plugins/core/image_resource.h"

#include "platform/system.h"
#include "plugins/core/image_decoding.h"
#include "plugins/core/stb_image_decoder.h"
#include "runtime/json_reader.h"

#include <cerrno>
#include <fstream>

namespace velmora::plugins {
namespace {

// No icon or menu image comes near this; the bound keeps a page from making the shell read a
// huge file into memory.
constexpr std::uintmax_t MAX_IMAGE_FILE_BYTES = 64 * 1024 * 1024;

using nlohmann::json;

// Fields are read in the order rgba, width, height, and the first one that is missing or of the
// wrong type is the error.
Result<platform::RgbaImage> read_rgba_object(json::object_t const& object) {
    runtime::FieldReader const fields(object);
    auto rgba = fields.required("rgba", runtime::list_reader(runtime::read_u8));
    if (!rgba) {
        return std::unexpected(rgba.error());
    }
    auto const width = fields.required("width", runtime::read_u32);
    if (!width) {
        return std::unexpected(width.error());
    }
    auto const height = fields.required("height", runtime::read_u32);
    if (!height) {
        return std::unexpected(height.error());
    }
    return image_from_rgba(std::move(*rgba), *width, *height);
}

} // namespace

Result<platform::RgbaImage> image_from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                            std::uint32_t height) {
    if (!image_size_allowed(width, height)) {
        return make_error("image size " + std::to_string(width) + " x " + std::to_string(height) +
                          " is out of range");
    }
    // width is widened to 64 bits before the multiplication, so the product does not wrap in 32
    // bits. For example, 100 x 50 expects 20000 bytes.
    std::uint64_t const expected = std::uint64_t{width} * height * 4;
    if (rgba.size() != expected) {
        return make_error("the rgba data holds " + std::to_string(rgba.size()) +
                          " bytes, expected " + std::to_string(expected));
    }
    return platform::RgbaImage{std::move(rgba), width, height};
}

Result<platform::RgbaImage> image_from_file(std::filesystem::path const& path) {
    // A prefix shared by every error from this file read, so each message names the path.
    std::string const name = "failed to read image file `" + path.string() + "`: ";
    std::error_code error;
    // This is the error_code overload of file_size, so a missing or unreadable file becomes an
    // error text instead of an exception.
    auto const size = std::filesystem::file_size(path, error);
    if (error) {
        return make_error(name + platform::os_error_text(error.value()));
    }
    // The size is checked before the buffer is allocated, so no vector larger than the cap is ever
    // requested.
    if (size > MAX_IMAGE_FILE_BYTES) {
        return make_error(name + "the file is larger than 64 MiB");
    }
    std::ifstream file(path, std::ios::binary);
    // The buffer is sized from the file_size result above. A read that delivers fewer bytes than
    // that fails the call.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return make_error(name + platform::os_error_text(errno));
    }
    // decode_image receives the whole file and decides from its bytes how to decode it.
    return decode_image(bytes);
}

Result<platform::RgbaImage> read_image(json const& value, runtime::ResourceTable const& resources) {
    // Only integers are taken as resource ids. An integer that read_u32 refuses is an error; it
    // does not fall through to the other forms.
    if (value.is_number_integer()) {
        auto const id = runtime::read_u32(value);
        if (!id) {
            return std::unexpected(id.error());
        }
        auto const image = resources.get<ImageResource>(*id);
        if (!image) {
            return std::unexpected(image.error());
        }
        // The stored image is const and shared with other readers, so it is returned as a copy.
        return (*image)->image;
    }
    return read_image_data(value);
}

// Dispatches on the JSON type: an object holds rgba fields, an array holds encoded file bytes, and
// a string is a path.
Result<platform::RgbaImage> read_image_data(json const& value) {
    if (value.is_object()) {
        return read_rgba_object(value.get_ref<json::object_t const&>());
    }
    if (value.is_array()) {
        auto const bytes = runtime::list_reader(runtime::read_u8)(value);
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        return decode_image(*bytes);
    }
    if (value.is_string()) {
        // The file is read and decoded on the calling thread.
        return image_from_file(value.get<std::string>());
    }
    // Numbers, booleans and null all end here.
    return make_error(runtime::invalid_type_message(
        value, "an image resource id, rgba data, file bytes or a path"));
}

} // namespace velmora::plugins

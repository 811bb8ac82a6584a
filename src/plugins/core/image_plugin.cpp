/*
 * Serves the image plugin's commands. The creating commands turn call arguments into an RGBA
 * image, store it in the shared resource table under the calling page's webview label, and answer
 * the new id. "rgba" and "size" look an image up by its id and answer its pixels or its
 * dimensions. handle filters the commands and answers most of them inline, but hands the two
 * file-decoding commands to a task spawned through the app context. Because handle uses the
 * context pointer, initialize must run before any call.
 */
#include "plugins/core/image_plugin.h"

#include "plugins/core/command_answers.h"
#include "plugins/core/image_decoding.h"
#include "plugins/core/image_resource.h"
#include "runtime/command_args.h"
#include "runtime/json_reader.h"

#include <array>

namespace velmora::plugins {
namespace {

// handle declines, by returning false, any command that is not listed here.
constexpr std::array<std::string_view, 5> COMMANDS{"new", "from_bytes", "from_path", "rgba",
                                                   "size"};

using nlohmann::json;

// From the bytes of an encoded file, from a path, or otherwise from raw rgba bytes with a width
// and a height. handle lets only "new" reach that last branch besides the two named commands.
Result<platform::RgbaImage> image_of_arguments(runtime::Invocation const& call) {
    if (call.command == "from_bytes") {
        auto const bytes =
            runtime::read_argument(call, "bytes", runtime::list_reader(runtime::read_u8));
        // Whichever argument fails first, its error is passed through unchanged as the image's
        // error.
        return bytes ? decode_image(*bytes) : std::unexpected(bytes.error());
    }
    if (call.command == "from_path") {
        auto const path = runtime::read_argument(call, "path", runtime::read_string);
        return path ? image_from_file(*path) : std::unexpected(path.error());
    }
    auto rgba = runtime::read_argument(call, "rgba", runtime::list_reader(runtime::read_u8));
    if (!rgba) {
        return std::unexpected(rgba.error());
    }
    auto const width = runtime::read_argument(call, "width", runtime::read_u32);
    if (!width) {
        return std::unexpected(width.error());
    }
    auto const height = runtime::read_argument(call, "height", runtime::read_u32);
    if (!height) {
        return std::unexpected(height.error());
    }
    // image_from_rgba checks that the byte count matches the size: for example, width 2 and height
    // 3 need exactly 24 bytes.
    return image_from_rgba(std::move(*rgba), *width, *height);
}

} // namespace

Result<void> ImagePlugin::initialize(runtime::AppContext& context) {
    // handle dereferences this pointer without a check, so initialize has to come before the first
    // call.
    m_context = &context;
    return {};
}

bool ImagePlugin::handle(runtime::Invocation& call) {
    if (!is_one_of(call.command, COMMANDS)) {
        return false;
    }
    if (call.command == "from_bytes" || call.command == "from_path") {
        // Reading and decoding a file takes a while: not on the dispatching thread.
        m_context->spawn([this, call] { call.responder->respond(run(call)); });
    } else {
        call.responder->respond(run(call));
    }
    // True means the plugin took the call, even when the answer only comes later from the spawned
    // task.
    return true;
}

// The lookup commands read "rid" and fetch the ImageResource. The creating commands build an image
// and store it. Every failure becomes an error answer that carries the error's message.
runtime::InvokeAnswer ImagePlugin::run(runtime::Invocation const& call) {
    if (call.command == "rgba" || call.command == "size") {
        auto const id = runtime::read_argument(call, "rid", runtime::read_u32);
        // A failure to read the id and a failed lookup are folded into one Result, so that a
        // single check below covers both.
        auto const found = id ? m_resources->get<ImageResource>(*id)
                              : Result<std::shared_ptr<ImageResource>>(std::unexpected(id.error()));
        if (!found) {
            return runtime::error_answer(found.error().message);
        }
        auto const& image = (*found)->image;
        if (call.command == "rgba") {
            // The pixels are answered through SuccessBody rather than json_answer, unlike the
            // size.
            return runtime::SuccessBody(image.pixels);
        }
        return runtime::json_answer({{"width", image.width}, {"height", image.height}});
    }
    auto image = image_of_arguments(call);
    if (!image) {
        return runtime::error_answer(image.error().message);
    }
    // The new resource is owned under the caller's webview label, and the id returned by add is
    // the whole answer.
    return runtime::json_answer(
        m_resources->add(std::make_shared<ImageResource>(std::move(*image)), call.webview_label));
}

} // namespace velmora::plugins

/*
 * Prepares menu and tray icons in two stages. prepare_icon decodes file, path or data icons on any
 * thread, and icon_image later uses that result or resolves a resource number, fitting either one
 * when a size is set.
 */
#include "plugins/core/icon_argument.h"

#include "plugins/core/image_fit.h"
#include "plugins/core/image_resource.h"
#include "runtime/command_args.h"

namespace velmora::plugins {

using nlohmann::json;

json const* icon_option(runtime::Invocation const& call) {
    auto const* options = runtime::find_argument(call, "options");
    if (!options || !options->is_object()) {
        return nullptr;
    }
    auto const found = options->find("icon");
    return found == options->end() ? nullptr : &*found;
}

IconArgument prepare_icon(json const* value, std::optional<std::uint32_t> fit,
                          std::uint64_t order) {
    IconArgument icon{.decoded = std::nullopt, .fit = fit, .order = order};
    // Null and integers are left undecoded: an integer names an image resource that icon_image
    // looks up later in the table.
    if (value && !value->is_null() && !value->is_number_integer()) {
        icon.decoded = read_image_data(*value);
        if (fit && *icon.decoded) {
            **icon.decoded = fit_image(**icon.decoded, *fit);
        }
    }
    return icon;
}

Result<platform::RgbaImage> icon_image(json const& value, IconArgument& icon,
                                       runtime::ResourceTable const& resources) {
    if (icon.decoded) {
        return std::move(*icon.decoded);
    }
    auto image = read_image(value, resources);
    if (image && icon.fit) {
        *image = fit_image(*image, *icon.fit);
    }
    return image;
}

bool takes_turn(std::uint64_t& last_shown, std::uint64_t order) {
    // Equal orders pass. An older change that arrives after a newer one was shown is refused; for
    // example, last_shown 5 and order 3 gives false.
    if (order < last_shown) {
        return false;
    }
    last_shown = order;
    return true;
}

} // namespace velmora::plugins

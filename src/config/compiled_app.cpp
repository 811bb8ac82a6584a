#include "config/compiled_app.h"

#include "config/default_window_icon.h"
#include "config/fatal.h"
#include "config/permission/permission_catalogue.h"
#include "config/script_api_texts.h"

namespace velmora::config {

CompiledApp build_compiled_app(std::unique_ptr<AssetTable> assets) {
    auto description = make_app_description();
    auto default_window_icon = load_default_window_icon();
    auto package = make_package_details(description.product_name);
    auto catalogue = build_permission_catalogue();
    auto permissions = expect_constant(build_permission_authority(std::move(catalogue)));
    return CompiledApp{
        .description = std::move(description),
        .package = std::move(package),
        .default_window_icon = std::move(default_window_icon),
        .permissions = std::move(permissions),
        .assets = std::move(assets),
        .script_api_texts = script_api_texts(),
    };
}

} // namespace velmora::config

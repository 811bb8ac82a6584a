/*
 * Assembles the CompiledApp from the description, the script API texts, the default window icon,
 * the package details and the permission authority, and takes ownership of the given asset table.
 * Building the permission authority goes through expect_constant, so a compiled-in constant that
 * fails to parse ends in a fatal report instead of an error value.
 */
#include "config/compiled_app.h"

#include "config/default_window_icon.h"
#include "config/fatal.h"
#include "config/permission/permission_catalogue.h"
#include "config/script_api_texts.h"

namespace velmora::config {
namespace {

// Pages receive the script API texts only while the description's switch is on.
std::optional<std::vector<std::string_view>> page_script_api_texts(AppDescription const& description) {
    // With the switch off the field stays empty rather than holding an empty list.
    if (!description.global_script_api) {
        return std::nullopt;
    }
    return script_api_texts();
}

} // namespace

CompiledApp build_compiled_app(std::unique_ptr<AssetTable> assets) {
    // Takes the compiled-in description and delegates to the overload below.
    return build_compiled_app(make_app_description(), std::move(assets));
}

CompiledApp build_compiled_app(AppDescription description, std::unique_ptr<AssetTable> assets) {
    // The script API texts are read before the description is moved into the result.
    auto script_api = page_script_api_texts(description);
    auto default_window_icon = load_default_window_icon();
    auto package = make_package_details(description.product_name);
    auto catalogue = build_permission_catalogue();
    // A parse failure here throws FatalStop and never returns.
    auto permissions = expect_constant(build_permission_authority(std::move(catalogue)));
    return CompiledApp{
        .description = std::move(description),
        .package = std::move(package),
        .default_window_icon = std::move(default_window_icon),
        .permissions = std::move(permissions),
        .assets = std::move(assets),
        .script_api_texts = std::move(script_api),
    };
}

} // namespace velmora::config

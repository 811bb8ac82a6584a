#pragma once

#include "config/app_description.h"
#include "config/asset_table.h"
#include "config/package_details.h"
#include "config/permission_authority.h"
#include "platform/image.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::config {

// Everything the shell knows before it starts; built once on the start-up thread and consumed
// once by the application build.
struct CompiledApp {
    AppDescription description;
    PackageDetails package;
    std::optional<platform::RgbaImage> default_window_icon;
    std::unique_ptr<PermissionAuthority> permissions;
    std::unique_ptr<AssetTable> assets;
    // Core API, start-at-login API, notification API; present only while the description's
    // global-script-API switch is on.
    std::optional<std::vector<std::string_view>> script_api_texts;
};

// The asset table built from the generated static data.
std::unique_ptr<AssetTable> make_asset_table();

// Never fails: a constant that does not parse is a fatal report on the calling thread.
CompiledApp build_compiled_app(std::unique_ptr<AssetTable> assets);
// The same around a description given by the caller.
CompiledApp build_compiled_app(AppDescription description, std::unique_ptr<AssetTable> assets);

} // namespace velmora::config

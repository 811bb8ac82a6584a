/*
 * Builds this application's fixed description: its name, version and identifier, one main window
 * whose address comes from the compiled-in workbench URL, its bundle icons and its front-end
 * folder. The remaining settings are set explicitly to their empty or default values.
 */
#include "config/app_description.h"

#include "config/fatal.h"
#include "config/workbench_url.h"

namespace velmora::config {
namespace {

constexpr char PRODUCT_NAME[] = "Velmora坐席工作台";
constexpr char VERSION[] = "0.1.0";
constexpr char IDENTIFIER[] = "com.tessaly.pellamo-seat";
constexpr char MAIN_WINDOW_TITLE[] = "Velmora 坐席工作台";
constexpr char FRONTEND_FOLDER[] = "../src";

std::vector<std::string> bundle_icons() {
    return {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
            "icons/icon.icns", "icons/icon.ico",    "icons/icon.png"};
}

} // namespace

WindowDefinition make_main_window() {
    WindowDefinition window;
    window.label = "main";
    // expect_constant treats a workbench address that does not parse as a fatal error, so start-up
    // never continues with an empty URL.
    window.url = ExternalUrl{expect_constant(Url::parse(workbench_url_text()))};
    window.title = MAIN_WINDOW_TITLE;
    window.width = 1280;
    // These are the opening size; the minimums below limit how far the user can shrink the window.
    window.height = 860;
    window.min_width = 960;
    window.min_height = 640;
    window.center = true;
    return window;
}

AppDescription make_app_description() {
    AppDescription description;
    description.product_name = PRODUCT_NAME;
    description.version = VERSION;
    description.identifier = IDENTIFIER;
    // The window list holds only "main", so every window label the rest of the program looks up is
    // "main".
    description.windows.push_back(make_main_window());
    description.frontend_folder = FRONTEND_FOLDER;
    description.bundle_icons = bundle_icons();
    // The switch is why every page receives the three global script API texts.
    description.global_script_api = true;
    // No tray icon is created, default security and packaging settings apply, and no plugin has a
    // configuration entry.
    description.tray_icon = std::nullopt;
    description.security = SecuritySettings{};
    description.packaging = PackagingSettings{};
    description.plugin_configuration = {};
    return description;
}

} // namespace velmora::config

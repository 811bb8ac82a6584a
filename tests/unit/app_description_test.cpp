/*
 * Checks the configuration built into the program. It covers the defaults of a bare
 * WindowDefinition and the few keys where the main window departs from them. It also checks the
 * parsed workbench address, the app description that carries that main window, and the package
 * details.
 */
#include "config/app_description.h"
#include "config/package_details.h"

#include <gtest/gtest.h>

namespace velmora::config {
namespace {

// Ties a configuration key name to a pointer to a boolean member and its expected default, so that
// one loop checks every boolean.
struct BooleanDefault {
    char const* key;
    bool WindowDefinition::*member;
    bool value;
};

// The value each boolean key takes when a definition leaves it out.
constexpr BooleanDefault BOOLEAN_DEFAULTS[] = {
    {"create", &WindowDefinition::create, true},
    {"center", &WindowDefinition::center, false},
    {"resizable", &WindowDefinition::resizable, true},
    {"maximizable", &WindowDefinition::maximizable, true},
    {"minimizable", &WindowDefinition::minimizable, true},
    {"closable", &WindowDefinition::closable, true},
    {"focus", &WindowDefinition::focus, true},
    {"focusable", &WindowDefinition::focusable, true},
    {"visible", &WindowDefinition::visible, true},
    {"decorations", &WindowDefinition::decorations, true},
    {"shadow", &WindowDefinition::shadow, true},
    {"dragDropEnabled", &WindowDefinition::drag_drop_enabled, true},
    {"allowLinkPreview", &WindowDefinition::allow_link_preview, true},
    {"generalAutofillEnabled", &WindowDefinition::general_autofill_enabled, true},
    {"fullscreen", &WindowDefinition::fullscreen, false},
    {"transparent", &WindowDefinition::transparent, false},
    {"maximized", &WindowDefinition::maximized, false},
    {"alwaysOnBottom", &WindowDefinition::always_on_bottom, false},
    {"alwaysOnTop", &WindowDefinition::always_on_top, false},
    {"visibleOnAllWorkspaces", &WindowDefinition::visible_on_all_workspaces, false},
    {"contentProtected", &WindowDefinition::content_protected, false},
    {"skipTaskbar", &WindowDefinition::skip_taskbar, false},
    {"noRedirectionBitmap", &WindowDefinition::no_redirection_bitmap, false},
    {"hiddenTitle", &WindowDefinition::hidden_title, false},
    {"acceptFirstMouse", &WindowDefinition::accept_first_mouse, false},
    {"incognito", &WindowDefinition::incognito, false},
    {"zoomHotkeysEnabled", &WindowDefinition::zoom_hotkeys_enabled, false},
    {"browserExtensionsEnabled", &WindowDefinition::browser_extensions_enabled, false},
    {"useHttpsScheme", &WindowDefinition::use_https_scheme, false},
    {"javascriptDisabled", &WindowDefinition::javascript_disabled, false},
    {"disableInputAccessoryView", &WindowDefinition::disable_input_accessory_view, false},
    {"limitNavigationsToAppBoundDomains", &WindowDefinition::limit_navigations_to_app_bound_domains,
     false},
};

TEST(WindowDefinition, BareDefinitionTakesEveryDefault) {
    // Default-constructed, so each expectation below is a member initialiser of the type.
    WindowDefinition const window;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.url, WindowUrl(LocalPage{"index.html"}));
    EXPECT_EQ(window.title, DEFAULT_WINDOW_TITLE);
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 600);
    // Every optional size and position member is expected to be unset.
    for (auto const* size : {&window.min_width, &window.min_height, &window.max_width,
                             &window.max_height, &window.x, &window.y}) {
        EXPECT_FALSE(size->has_value());
    }
    for (auto const& [key, member, value] : BOOLEAN_DEFAULTS) {
        // window.*member reads the boolean through the pointer to member, and the key names the
        // row that failed.
        EXPECT_EQ(window.*member, value) << key;
    }
    EXPECT_FALSE(window.devtools.has_value());
    for (auto const* text :
         {&window.user_agent, &window.window_classname, &window.tabbing_identifier,
          &window.additional_browser_args, &window.parent, &window.activity_name,
          &window.created_by_activity_name, &window.requested_by_scene_identifier,
          &window.data_directory}) {
        EXPECT_FALSE(text->has_value());
    }
    EXPECT_FALSE(window.proxy_url.has_value());
    EXPECT_FALSE(window.data_store_identifier.has_value());
    EXPECT_FALSE(window.background_color.has_value());
    EXPECT_FALSE(window.theme.has_value());
    EXPECT_EQ(window.title_bar_style, TitleBarStyle::Visible);
    EXPECT_EQ(window.scroll_bar_style, ScrollBarStyle::Default);
    EXPECT_FALSE(window.background_throttling.has_value());
    EXPECT_FALSE(window.prevent_overflow.has_value());
    EXPECT_FALSE(window.traffic_light_position.has_value());
    EXPECT_FALSE(window.window_effects.has_value());
}

TEST(MainWindow, DiffersFromABareDefinitionInExactlySevenKeys) {
    // The main window sets title, size, minimum size, centring and an external address.
    auto const main = make_main_window();
    EXPECT_EQ(main.title, "Velmora 坐席工作台");
    EXPECT_EQ(main.width, 1280);
    EXPECT_EQ(main.height, 860);
    EXPECT_EQ(main.min_width, 960);
    EXPECT_EQ(main.min_height, 640);
    EXPECT_TRUE(main.center);
    ASSERT_TRUE(std::holds_alternative<ExternalUrl>(main.url));

    // Copying exactly these seven values onto a fresh definition and comparing the two shows that
    // every other member keeps its bare default.
    WindowDefinition expected;
    expected.url = main.url;
    expected.title = main.title;
    expected.width = main.width;
    expected.height = main.height;
    expected.min_width = main.min_width;
    expected.min_height = main.min_height;
    expected.center = main.center;
    EXPECT_TRUE(main == expected);
}

TEST(MainWindow, HoldsTheParsedWorkbenchAddress) {
    auto const main = make_main_window();
    // std::get throws if the address is held as another alternative, but the previous test asserts
    // ExternalUrl.
    auto const& url = std::get<ExternalUrl>(main.url).url;
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "workbench.velmora.example");
    EXPECT_EQ(url.path(), "/app");
    // href gives back the whole address as parsed.
    EXPECT_EQ(url.href(), "https://workbench.velmora.example/app");
}

TEST(AppDescription, HoldsTheCompiledInSettings) {
    auto const description = make_app_description();
    // The product name has no space between the two words, while the window title has one.
    EXPECT_EQ(description.product_name, "Velmora坐席工作台");
    EXPECT_EQ(description.version, "0.1.0");
    EXPECT_EQ(description.identifier, "com.tessaly.pellamo-seat");
    ASSERT_EQ(description.windows.size(), 1u);
    // The one window equals make_main_window, so all of its keys are those checked above.
    EXPECT_TRUE(description.windows.front() == make_main_window());
    EXPECT_EQ(description.frontend_folder, "../src");
    EXPECT_EQ(
        description.bundle_icons,
        (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                  "icons/icon.icns", "icons/icon.ico", "icons/icon.png"}));
    EXPECT_TRUE(description.global_script_api);
    // No tray icon is configured, and security stays at its defaults: no policy, no frozen
    // prototype, the brownfield pattern and no capabilities.
    EXPECT_FALSE(description.tray_icon.has_value());
    EXPECT_FALSE(description.security.content_security_policy.has_value());
    EXPECT_FALSE(description.security.freeze_prototype);
    EXPECT_EQ(description.security.pattern, Pattern::Brownfield);
    EXPECT_TRUE(description.security.capabilities.empty());
    EXPECT_FALSE(description.security.extra_response_headers.has_value());
    EXPECT_FALSE(description.packaging.webview_runtime_folder.has_value());
    // No plugin configuration is carried.
    EXPECT_TRUE(description.plugin_configuration.empty());
}

TEST(PackageDetails, NameTheProgramUnderTheGivenProductName) {
    // The given product name is taken over unchanged as the package name.
    auto const package = make_package_details("Velmora坐席工作台");
    EXPECT_EQ(package.name, "Velmora坐席工作台");
    // Version 0.1.0, with both trailing fields empty.
    EXPECT_EQ(package.version, (SemanticVersion{0, 1, 0, {}, {}}));
    // The authors field is empty, and the description and package name are fixed.
    EXPECT_EQ(package.authors, "");
    EXPECT_EQ(package.description, "Velmora 坐席工作台桌面壳");
    EXPECT_EQ(package.package_name, "pellamo-seat");
}

} // namespace
} // namespace velmora::config

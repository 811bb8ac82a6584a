#pragma once

#include "config/url.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::config {

// A window's address: an external URL or the path of a local page.
struct ExternalUrl {
    Url url;
    bool operator==(ExternalUrl const&) const = default;
};
struct LocalPage {
    std::string path;
    bool operator==(LocalPage const&) const = default;
};
using WindowUrl = std::variant<LocalPage, ExternalUrl>;

struct Color {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(Color const&) const = default;
};
struct Position {
    double x = 0, y = 0;
    bool operator==(Position const&) const = default;
};

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class ScrollBarStyle { Default, FluentOverlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
struct PreventOverflowMargin {
    double width = 0, height = 0;
    bool operator==(PreventOverflowMargin const&) const = default;
};
using PreventOverflow = std::variant<bool, PreventOverflowMargin>;
struct WindowEffects {
    std::vector<std::string> effects;
    std::optional<std::string> state;
    std::optional<double> radius;
    std::optional<Color> color;
    bool operator==(WindowEffects const&) const = default;
};

inline constexpr char DEFAULT_WINDOW_TITLE[] = "Velmora";

// One window and its web view. Member defaults are the values a definition takes when it leaves
// the key out; the comment names the key.
struct WindowDefinition {
    std::string label = "main";                               // "label"
    bool create = true;                                       // "create"
    WindowUrl url = LocalPage{"index.html"};                  // "url"
    std::string title = DEFAULT_WINDOW_TITLE;                 // "title"
    double width = 800;                                       // "width"
    double height = 600;                                      // "height"
    std::optional<double> min_width;                          // "minWidth"
    std::optional<double> min_height;                         // "minHeight"
    std::optional<double> max_width;                          // "maxWidth"
    std::optional<double> max_height;                         // "maxHeight"
    std::optional<double> x;                                  // "x"
    std::optional<double> y;                                  // "y"
    bool center = false;                                      // "center"
    bool resizable = true;                                    // "resizable"
    bool maximizable = true;                                  // "maximizable"
    bool minimizable = true;                                  // "minimizable"
    bool closable = true;                                     // "closable"
    bool focus = true;                                        // "focus"
    bool focusable = true;                                    // "focusable"
    bool visible = true;                                      // "visible"
    bool decorations = true;                                  // "decorations"
    bool shadow = true;                                       // "shadow"
    bool drag_drop_enabled = true;                            // "dragDropEnabled"
    bool allow_link_preview = true;                           // "allowLinkPreview"
    bool general_autofill_enabled = true;                     // "generalAutofillEnabled"
    bool fullscreen = false;                                  // "fullscreen"
    bool transparent = false;                                 // "transparent"
    bool maximized = false;                                   // "maximized"
    bool always_on_bottom = false;                            // "alwaysOnBottom"
    bool always_on_top = false;                               // "alwaysOnTop"
    bool visible_on_all_workspaces = false;                   // "visibleOnAllWorkspaces"
    bool content_protected = false;                           // "contentProtected"
    bool skip_taskbar = false;                                // "skipTaskbar"
    bool no_redirection_bitmap = false;                       // "noRedirectionBitmap"
    bool hidden_title = false;                                // "hiddenTitle"
    bool accept_first_mouse = false;                          // "acceptFirstMouse"
    bool incognito = false;                                   // "incognito"
    bool zoom_hotkeys_enabled = false;                        // "zoomHotkeysEnabled"
    bool browser_extensions_enabled = false;                  // "browserExtensionsEnabled"
    bool use_https_scheme = false;                            // "useHttpsScheme"
    bool javascript_disabled = false;                         // "javascriptDisabled"
    bool disable_input_accessory_view = false;                // "disableInputAccessoryView"
    bool limit_navigations_to_app_bound_domains = false;      // "limitNavigationsToAppBoundDomains"
    std::optional<bool> devtools;                             // "devtools"
    std::optional<std::string> user_agent;                    // "userAgent"
    std::optional<std::string> window_classname;              // "windowClassname"
    std::optional<std::string> tabbing_identifier;            // "tabbingIdentifier"
    std::optional<std::string> additional_browser_args;       // "additionalBrowserArgs"
    std::optional<std::string> parent;                        // "parent"
    std::optional<std::string> activity_name;                 // "activityName"
    std::optional<std::string> created_by_activity_name;      // "createdByActivityName"
    std::optional<std::string> requested_by_scene_identifier; // "requestedBySceneIdentifier"
    std::optional<Url> proxy_url;                             // "proxyUrl"
    std::optional<std::string> data_directory;                // "dataDirectory"
    std::optional<std::array<std::uint8_t, 16>> data_store_identifier; // "dataStoreIdentifier"
    std::optional<Color> background_color;                             // "backgroundColor"
    std::optional<Theme> theme;                                        // "theme"
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;            // "titleBarStyle"
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;         // "scrollBarStyle"
    std::optional<BackgroundThrottling> background_throttling;         // "backgroundThrottling"
    std::optional<PreventOverflow> prevent_overflow;                   // "preventOverflow"
    std::optional<Position> traffic_light_position;                    // "trafficLightPosition"
    std::optional<WindowEffects> window_effects;                       // "windowEffects"

    bool operator==(WindowDefinition const&) const = default;
};

enum class Pattern { Brownfield };

struct SecuritySettings {
    std::optional<std::string> content_security_policy;
    bool freeze_prototype = false;
    Pattern pattern = Pattern::Brownfield;
    std::vector<std::string> capabilities;
    std::optional<std::map<std::string, std::string>> extra_response_headers;
};

// The WebView2 installation setting: none of the shell's own, so the system runtime is used.
struct PackagingSettings {
    std::optional<std::string> webview_runtime_folder;
};

struct TrayIconSettings {
    std::optional<std::string> id;
    std::string icon_path;
    std::optional<std::string> tooltip;
};

struct AppDescription {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowDefinition> windows;
    std::string frontend_folder;
    std::vector<std::string> bundle_icons;
    bool global_script_api = false;
    std::optional<TrayIconSettings> tray_icon;
    SecuritySettings security;
    PackagingSettings packaging;
    std::map<std::string, nlohmann::json> plugin_configuration;
};

// This system's window "main": a bare definition but for its address (the compiled-in workbench
// address, parsed), title, size, minimum size and centring. An address that does not parse is a
// fatal report. Start-up thread.
WindowDefinition make_main_window();

// This system's description, with "main" as its one window. Start-up thread.
AppDescription make_app_description();

} // namespace velmora::config

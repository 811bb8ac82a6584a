/*
 * Assembles the script texts given to pages from embedded sources. join_core_api joins the
 * CORE_API_MODULES in array order, with no separator, inside one strict-mode function expression.
 * core_script_api_text builds that string on its first call and then keeps returning a view of the
 * same static string, which script_api_texts puts ahead of two further embedded texts.
 */
#include "config/script_api_texts.h"

#include "embedded/api_app.js.h"
#include "embedded/api_core.js.h"
#include "embedded/api_dpi.js.h"
#include "embedded/api_event.js.h"
#include "embedded/api_global.js.h"
#include "embedded/api_image.js.h"
#include "embedded/api_menu.js.h"
#include "embedded/api_mocks.js.h"
#include "embedded/api_names.js.h"
#include "embedded/api_path.js.h"
#include "embedded/api_tray.js.h"
#include "embedded/api_webview.js.h"
#include "embedded/api_webview_window.js.h"
#include "embedded/api_window.js.h"
#include "embedded/autostart_api.js.h"
#include "embedded/notification_api.js.h"

#include <array>
#include <string>

namespace velmora::config {
namespace {

// A module uses only what the modules before it declare; the last one defines the global object.
constexpr std::array CORE_API_MODULES{
    embedded::api_names_js,   embedded::api_core_js,           embedded::api_dpi_js,
    embedded::api_event_js,   embedded::api_image_js,          embedded::api_window_js,
    embedded::api_webview_js, embedded::api_webview_window_js, embedded::api_app_js,
    embedded::api_path_js,    embedded::api_menu_js,           embedded::api_tray_js,
    embedded::api_mocks_js,   embedded::api_global_js,
};

std::string join_core_api() {
    // The leading ';' keeps the wrapper from being read as a call on whatever expression text
    // comes before it.
    std::string text = ";(function () {\n'use strict';\n";
    for (std::string_view module : CORE_API_MODULES) {
        text += module;
    }
    return text + "})();\n";
}

} // namespace

std::string_view core_script_api_text() {
    // A function-local static is initialised once even when first calls race, and lives until
    // exit, so the returned view stays valid.
    static std::string const text = join_core_api();
    return text;
}

std::vector<std::string_view> script_api_texts() {
    return {core_script_api_text(), embedded::autostart_api_js, embedded::notification_api_js};
}

} // namespace velmora::config

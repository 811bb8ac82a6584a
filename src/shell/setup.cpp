/*
 * The setup hook builds the two-item tray menu, then the tray icon with the default window icon
 * and the shell's handlers. It then attaches the close-cancelling listener to the main window.
 * Errors from creating the menu or the tray are returned to the caller. An absent icon or main
 * window ends in config::fatal with one of the fixed positions below.
 */
#include "shell/setup.h"

#include "config/fatal.h"
#include "runtime/menu.h"
#include "runtime/tray.h"
#include "shell/close_handling.h"
#include "shell/texts.h"
#include "shell/tray_handlers.h"

namespace velmora::shell {
namespace {

// Fixed source positions passed with the two fatal reports in setup_shell.
constexpr config::SourcePosition MISSING_ICON_POSITION{"src\\main", 30, 49};
constexpr config::SourcePosition MISSING_MAIN_WINDOW_POSITION{"src\\main", 53, 52};
constexpr char ABSENT_VALUE[] = "called an operation on an absent value";
constexpr char MISSING_MAIN_WINDOW[] = "main window";

Result<std::shared_ptr<runtime::Menu>> make_tray_menu(runtime::App& app) {
    auto show = runtime::MenuItem::create(app, SHOW_ITEM_ID, SHOW_ITEM_TEXT, true);
    if (!show) {
        return std::unexpected(show.error());
    }
    auto quit = runtime::MenuItem::create(app, QUIT_ITEM_ID, QUIT_ITEM_TEXT, true);
    if (!quit) {
        return std::unexpected(quit.error());
    }
    auto menu = runtime::Menu::create(app);
    if (!menu) {
        return std::unexpected(menu.error());
    }
    // Appended in order, "show" then "quit"; the first append failure is returned and the partly
    // filled menu is dropped.
    for (auto const* item : {&*show, &*quit}) {
        if (auto appended = (*menu)->append(*item); !appended) {
            return std::unexpected(appended.error());
        }
    }
    return menu;
}

} // namespace

Result<void> setup_shell(runtime::App& app) {
    auto menu = make_tray_menu(app);
    if (!menu) {
        return std::unexpected(menu.error());
    }
    runtime::TrayIconBuilder tray;
    auto const& icon = app.default_window_icon();
    if (!icon) {
        config::fatal(MISSING_ICON_POSITION, ABSENT_VALUE);
    }
    tray.icon(*icon)
        .tooltip(TRAY_TOOLTIP)
        .menu(std::move(*menu))
        .on_tray_icon_event(handle_tray_icon_event)
        .on_menu_event(handle_tray_menu_event);
    // A failed build is returned unchanged, and the close listener is then never attached.
    if (auto built = tray.build(app); !built) {
        return built;
    }
    // Returns null when "main" is missing or has no web view, which counts as fatal here.
    auto main_window = find_main_window(app);
    if (!main_window) {
        config::fatal(MISSING_MAIN_WINDOW_POSITION, MISSING_MAIN_WINDOW);
    }
    // Takes effect once the loop handles it, right after this hook returns.
    (void)runtime::add_window_listener(*main_window, prevent_main_window_close);
    return {};
}

} // namespace velmora::shell

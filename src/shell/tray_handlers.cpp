#include "shell/tray_handlers.h"

#include "shell/texts.h"

#include <cstdio>
#include <cstdlib>

namespace velmora::shell {
namespace {

void show_and_focus_main_window(runtime::App& app) {
    auto window = find_main_window(app);
    if (!window) {
        return;
    }
    // Failures of window operations are passed over: the shell keeps running.
    (void)runtime::show_window(*window);
    (void)runtime::focus_window(*window);
}

void quit(runtime::App& app) {
    if (runtime::request_exit(app, 0)) {
        return;
    }
    // The loop is gone, so nobody else will clean up.
    app.cleanup();
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace

std::shared_ptr<runtime::Window> find_main_window(runtime::App& app) {
    auto window = app.window(MAIN_WINDOW_LABEL);
    if (window && window->has_web_view()) {
        return window;
    }
    return nullptr;
}

void handle_tray_icon_event(runtime::TrayIcon& icon, platform::TrayEvent const& event) {
    if (std::holds_alternative<platform::TrayClick>(event.kind)) {
        show_and_focus_main_window(icon.app());
    }
}

void handle_tray_menu_event(runtime::App& app, runtime::MenuEvent const& event) {
    if (event.id == SHOW_ITEM_ID) {
        show_and_focus_main_window(app);
    } else if (event.id == QUIT_ITEM_ID) {
        quit(app);
    }
}

} // namespace velmora::shell

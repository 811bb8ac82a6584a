#pragma once

#include "platform/tray.h"
#include "runtime/application.h"
#include "runtime/menu.h"
#include "runtime/tray.h"
#include "runtime/window.h"

#include <memory>

namespace velmora::shell {

// Window "main" when it exists and hosts a web view. Loop thread.
std::shared_ptr<runtime::Window> find_main_window(runtime::App& app);

// Every click report (press or release, any button) shows window "main" and brings it forward;
// other reports change nothing. Loop thread.
void handle_tray_icon_event(runtime::TrayIcon& icon, platform::TrayEvent const& event);

// "show" acts as a click; "quit" ends the application with 0; any other id does nothing.
// Loop thread.
void handle_tray_menu_event(runtime::App& app, runtime::MenuEvent const& event);

} // namespace velmora::shell

#pragma once

#include "platform/error.h"
#include "platform/menu.h"
#include "platform/tray.h"
#include "platform/window.h"

#include <memory>
#include <string_view>

namespace velmora::runtime {

// What plugins that make menus and tray icons reach of the desktop.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;
    // Loop thread.
    [[nodiscard]] virtual Result<std::unique_ptr<platform::Menu>>
    create_menu(platform::MenuActivated on_activated) = 0;
    // Loop thread.
    [[nodiscard]] virtual Result<std::unique_ptr<platform::TrayIcon>>
    create_tray_icon(platform::TrayReport on_report) = 0;
    // The side, in pixels, at which menus draw an entry's icon. Any thread.
    virtual std::uint32_t menu_icon_size() const = 0;
    // The native window with this label, or null. Loop thread.
    virtual platform::Window* native_window(std::string_view label) = 0;
};

} // namespace velmora::runtime

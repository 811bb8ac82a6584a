#pragma once

#include "runtime/desktop_services.h"

namespace velmora::testing {

// Desktop services for contexts whose plugins make no menu or tray icon: nothing can be created.
class NoDesktop final : public runtime::DesktopServices {
public:
    Result<std::unique_ptr<platform::Menu>> create_menu(platform::MenuActivated) override {
        return make_error("no desktop in this test");
    }
    Result<std::unique_ptr<platform::TrayIcon>> create_tray_icon(platform::TrayReport) override {
        return make_error("no desktop in this test");
    }
    platform::Window* native_window(std::string_view) override { return nullptr; }
    std::uint32_t menu_icon_size() const override { return 16; }
};

} // namespace velmora::testing

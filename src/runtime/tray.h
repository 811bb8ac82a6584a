#pragma once

#include "platform/error.h"
#include "platform/image.h"
#include "platform/tray.h"
#include "runtime/menu.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace velmora::runtime {

class App;
class TrayIcon;

// Called on the loop thread with every report of the icon it is attached to.
using TrayIconEventHandler = std::function<void(TrayIcon&, platform::TrayEvent const&)>;

// The application's icon in the notification area. Loop thread only.
class TrayIcon : public std::enable_shared_from_this<TrayIcon> {
public:
    TrayIcon(App& app, std::shared_ptr<Menu> menu, TrayIconEventHandler handler);
    ~TrayIcon();
    App& app() const { return m_app; }

private:
    friend class TrayIconBuilder;
    void on_report(platform::TrayEvent const& event);

    App& m_app;
    // The menu outlives the system icon that shows it.
    std::shared_ptr<Menu> m_menu;
    TrayIconEventHandler m_handler;
    std::unique_ptr<platform::TrayIcon> m_native;
};

// Collects a tray icon's settings; `build` makes it. The menu pops up on the release of the left
// and of the right button.
class TrayIconBuilder {
public:
    TrayIconBuilder& icon(platform::RgbaImage image);
    TrayIconBuilder& tooltip(std::string text);
    TrayIconBuilder& menu(std::shared_ptr<Menu> menu);
    TrayIconBuilder& on_tray_icon_event(TrayIconEventHandler handler);
    TrayIconBuilder& on_menu_event(MenuEventHandler handler);

    // Creates the system icon; only a failure to create it is an error. An image that cannot
    // become an icon leaves the icon without one. The application keeps the icon until its
    // clean-up. Loop thread.
    [[nodiscard]] Result<void> build(App& app);

private:
    std::optional<platform::RgbaImage> m_icon;
    std::optional<std::string> m_tooltip;
    std::shared_ptr<Menu> m_menu;
    TrayIconEventHandler m_tray_handler;
    MenuEventHandler m_menu_handler;
};

} // namespace velmora::runtime

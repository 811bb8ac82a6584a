/*
 * Builds a tray icon in steps. The builder creates the runtime TrayIcon, then the platform icon
 * with a callback into it, then applies image, tooltip and menu, and finally hands the icon to the
 * application. Each platform report goes to on_report, which posts the user handler to the loop
 * and pops the menu up for qualifying clicks.
 */
#include "runtime/tray.h"

#include "runtime/application.h"

namespace velmora::runtime {
namespace {

// True only for the release of a left or right click; presses, other buttons and non-click reports
// give false, so they never open the menu.
bool opens_menu(platform::TrayEvent const& event) {
    auto const* click = std::get_if<platform::TrayClick>(&event.kind);
    return click && click->state == platform::ButtonState::Released &&
           (click->button == platform::MouseButton::Left ||
            click->button == platform::MouseButton::Right);
}

} // namespace

TrayIcon::TrayIcon(App& app, std::shared_ptr<Menu> menu, TrayIconEventHandler handler)
    : m_app(app), m_menu(std::move(menu)), m_handler(std::move(handler)) {
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::on_report(platform::TrayEvent const& event) {
    // The report is queued before the menu opens, so the handler sees it first.
    (void)m_app.loop().post([weak = weak_from_this(), event] {
        if (auto icon = weak.lock(); icon && icon->m_handler) {
            icon->m_handler(*icon, event);
        }
    });
    if (m_menu && opens_menu(event)) {
        m_native->pop_up_menu();
    }
}

TrayIconBuilder& TrayIconBuilder::icon(platform::RgbaImage image) {
    m_icon = std::move(image);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::tooltip(std::string text) {
    m_tooltip = std::move(text);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::menu(std::shared_ptr<Menu> menu) {
    m_menu = std::move(menu);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::on_tray_icon_event(TrayIconEventHandler handler) {
    m_tray_handler = std::move(handler);
    return *this;
}

TrayIconBuilder& TrayIconBuilder::on_menu_event(MenuEventHandler handler) {
    m_menu_handler = std::move(handler);
    return *this;
}

Result<void> TrayIconBuilder::build(App& app) {
    // The runtime icon is made before the native one so the native callback has an object to
    // forward reports to.
    auto icon = std::make_shared<TrayIcon>(app, m_menu, m_tray_handler);
    auto native = app.backend().create_tray_icon(
        [raw = icon.get()](platform::TrayEvent const& event) { raw->on_report(event); });
    if (!native) {
        // Nothing has been registered with the application yet; the new TrayIcon is released when
        // this returns.
        return std::unexpected(native.error());
    }
    if (m_icon) {
        // An image that cannot become an icon leaves the icon without one, silently.
        (void)(*native)->set_image(*m_icon);
    }
    if (m_tooltip) {
        (*native)->set_tooltip(*m_tooltip);
    }
    if (m_menu) {
        (*native)->set_menu(&m_menu->native());
    }
    // The icon takes ownership of the native object only after image, tooltip and menu are
    // applied.
    icon->m_native = std::move(*native);
    if (m_menu_handler) {
        // The menu handler is registered with the application, not with this icon.
        app.add_menu_handler(m_menu_handler);
    }
    app.add_tray_icon(std::move(icon));
    return {};
}

} // namespace velmora::runtime

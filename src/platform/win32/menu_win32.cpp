#include "platform/win32/menu_win32.h"

#include "platform/win32/text_win32.h"
#include "platform/win32/window_class.h"

namespace velmora::platform {

Result<std::unique_ptr<Win32Menu>> Win32Menu::create(MenuActivated on_activated) {
    HMENU const menu = CreatePopupMenu();
    if (!menu) {
        return failure_with_last_error("failed to create a menu");
    }
    return std::unique_ptr<Win32Menu>(new Win32Menu(std::move(on_activated), menu));
}

Win32Menu::~Win32Menu() {
    DestroyMenu(m_menu);
}

Result<void> Win32Menu::append(MenuItemOptions const& item) {
    UINT const flags = MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED);
    UINT_PTR const command = m_ids.size() + 1;
    if (!AppendMenuW(m_menu, flags, command, win32::to_wide(item.text).c_str())) {
        return failure_with_last_error("failed to append a menu item");
    }
    m_ids.push_back(item.id);
    return {};
}

void Win32Menu::activate(UINT command) const {
    if (command >= 1 && command <= m_ids.size() && m_on_activated) {
        m_on_activated(m_ids[command - 1]);
    }
}

Result<std::unique_ptr<Menu>> create_menu(MenuActivated on_activated) {
    auto menu = Win32Menu::create(std::move(on_activated));
    if (!menu) {
        return std::unexpected(menu.error());
    }
    return std::unique_ptr<Menu>(std::move(*menu));
}

} // namespace velmora::platform

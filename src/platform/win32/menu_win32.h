#pragma once

#include "platform/menu.h"

#include <string>
#include <vector>
#include <windows.h>

namespace velmora::platform {

// A pop-up menu whose item command ids are their positions plus one; the tray back end tracks
// it and hands back the chosen command.
class Win32Menu final : public Menu {
public:
    [[nodiscard]] static Result<std::unique_ptr<Win32Menu>> create(MenuActivated on_activated);
    ~Win32Menu() override;
    Win32Menu(Win32Menu const&) = delete;
    Win32Menu& operator=(Win32Menu const&) = delete;

    Result<void> append(MenuItemOptions const& item) override;
    Result<void> set_entries(std::vector<MenuEntry> const& entries) override;
    Result<void> pop_up(Window& window, std::optional<Point> position) override;

    HMENU handle() const { return m_menu; }
    // Reports the item with this command id, turning a check item's mark over first; other ids
    // (0 for none chosen) report nothing.
    void activate(UINT command) const;

private:
    Win32Menu(MenuActivated on_activated, HMENU menu)
        : m_on_activated(std::move(on_activated)), m_menu(menu) {}

    struct Command {
        std::string id;
        bool checkable = false;
    };

    Result<void> append_entry(HMENU menu, MenuEntry const& entry);
    Result<void> append_command(HMENU menu, UINT flags, std::string const& text, Command command);

    MenuActivated m_on_activated;
    HMENU m_menu;
    std::vector<Command> m_commands;
};

} // namespace velmora::platform

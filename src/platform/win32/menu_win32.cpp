/*
 * Backs Menu with a Win32 pop-up menu. Each command item gets as its id its position in m_commands
 * plus one, so the id the system returns from tracking maps straight back to the entry's string id
 * and whether it is a check item; separators and submenu headers take no slot. set_entries empties
 * the top menu and the command list together so ids restart at 1, and pop_up tracks the menu until
 * the user chooses or dismisses, then passes the result to activate, which turns check marks over
 * and calls the handler.
 */
#include "platform/win32/menu_win32.h"

#include "platform/pixel_clamp.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/window_class.h"
#include "platform/win32/window_win32.h"

namespace velmora::platform {
namespace {

// The text after the tab, which the system shows right-aligned as the item's shortcut.
std::string accelerator_text(Accelerator const& accelerator) {
    // This order is the order in the label: Control and Shift with key S give "Ctrl+Shift+S".
    static constexpr std::pair<Modifier, char const*> NAMES[] = {
        {Modifier::Control, "Ctrl+"},
        {Modifier::Shift, "Shift+"},
        {Modifier::Alt, "Alt+"},
        {Modifier::Super, "Win+"},
    };
    std::string text;
    for (auto const& [modifier, name] : NAMES) {
        if (accelerator.modifiers & static_cast<std::uint8_t>(modifier)) {
            text += name;
        }
    }
    return text + accelerator.key;
}

UINT state_flags(MenuEntry const& entry) {
    return (entry.enabled ? MF_ENABLED : MF_GRAYED) | (entry.checked ? MF_CHECKED : MF_UNCHECKED);
}

} // namespace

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

Result<void> Win32Menu::append_command(HMENU menu, UINT flags, std::string const& text,
                                       Command command) {
    // Ids start at 1 because tracking returns 0 when nothing is chosen; the command is stored only
    // once the system accepts the item, keeping ids and positions in step.
    UINT_PTR const id = m_commands.size() + 1;
    if (!AppendMenuW(menu, MF_STRING | flags, id, win32::to_wide(text).c_str())) {
        return failure_with_last_error("failed to append a menu item");
    }
    m_commands.push_back(std::move(command));
    return {};
}

Result<void> Win32Menu::append(MenuItemOptions const& item) {
    return append_command(m_menu, item.enabled ? MF_ENABLED : MF_GRAYED, item.text,
                          Command{item.id, false});
}

Result<void> Win32Menu::append_entry(HMENU menu, MenuEntry const& entry) {
    if (entry.kind == MenuEntryKind::Separator) {
        if (!AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)) {
            return failure_with_last_error("failed to append a menu separator");
        }
        return {};
    }
    // The part after the tab is drawn right-aligned as the shortcut.
    std::string const text =
        entry.accelerator ? entry.text + "\t" + accelerator_text(*entry.accelerator) : entry.text;
    if (entry.kind != MenuEntryKind::Submenu) {
        return append_command(menu, state_flags(entry), text,
                              Command{entry.id, entry.kind == MenuEntryKind::Check});
    }
    // Until AppendMenuW takes it, the submenu is owned here and destroyed on that call's failure.
    HMENU const submenu = CreatePopupMenu();
    if (!submenu) {
        return failure_with_last_error("failed to create a submenu");
    }
    if (!AppendMenuW(menu, MF_POPUP | MF_STRING | state_flags(entry),
                     reinterpret_cast<UINT_PTR>(submenu), win32::to_wide(text).c_str())) {
        auto error = failure_with_last_error("failed to append a submenu");
        DestroyMenu(submenu);
        return error;
    }
    // Owned by its parent from here on: destroying the parent destroys it.
    for (auto const& child : entry.children) {
        if (auto appended = append_entry(submenu, child); !appended) {
            return appended;
        }
    }
    return {};
}

Result<void> Win32Menu::set_entries(std::vector<MenuEntry> const& entries) {
    // Removing item 0 until none are left empties the menu; DeleteMenu also destroys any submenu
    // an item opens.
    while (GetMenuItemCount(m_menu) > 0) {
        DeleteMenu(m_menu, 0, MF_BYPOSITION);
    }
    // Cleared together with the items, so the next command again gets id 1.
    m_commands.clear();
    for (auto const& entry : entries) {
        if (auto appended = append_entry(m_menu, entry); !appended) {
            return appended;
        }
    }
    return {};
}

Result<void> Win32Menu::pop_up(Window& window, std::optional<Point> position) {
    // Only a Win32Window has a handle to own the menu; any other Window, or a hidden one, is
    // refused.
    auto* owner = dynamic_cast<Win32Window*>(&window);
    HWND const handle = owner ? owner->handle() : nullptr;
    if (!handle || !IsWindowVisible(handle)) {
        return make_error("the window is not shown");
    }
    POINT at{};
    if (position) {
        // The position is in the window's client pixels, clamped into the int range and then moved
        // to screen coordinates.
        at = POINT{clamped_pixel(position->x), clamped_pixel(position->y)};
        ClientToScreen(handle, &at);
    } else if (!GetCursorPos(&at)) {
        return failure_with_last_error("failed to read the cursor position");
    }
    // Without the foreground the menu would stay open when the user clicks elsewhere.
    SetForegroundWindow(handle);
    // TPM_RETURNCMD hands back the chosen id instead of posting a command message, and
    // TPM_NONOTIFY sends no notifications, so activate is the only path a choice takes.
    UINT const flags =
        TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY;
    auto const command =
        static_cast<UINT>(TrackPopupMenu(m_menu, flags, at.x, at.y, 0, handle, nullptr));
    // An empty message to the owner after tracking ends, so that the menu's next pop-up dismisses
    // as expected.
    PostMessageW(handle, WM_NULL, 0, 0);
    activate(command);
    return {};
}

void Win32Menu::activate(UINT command) const {
    // 0, nothing chosen, and any id past the list report nothing.
    if (command < 1 || command > m_commands.size()) {
        return;
    }
    Command const chosen = m_commands[command - 1];
    if (chosen.checkable) {
        // By command id, the lookup reaches items inside submenus too.
        UINT const state = GetMenuState(m_menu, command, MF_BYCOMMAND);
        CheckMenuItem(m_menu, command,
                      MF_BYCOMMAND | ((state & MF_CHECKED) ? MF_UNCHECKED : MF_CHECKED));
    }
    // Copied: the handler may replace the entries, and this one with them.
    if (m_on_activated) {
        m_on_activated(chosen.id);
    }
}

Result<std::unique_ptr<Menu>> create_menu(MenuActivated on_activated) {
    auto menu = Win32Menu::create(std::move(on_activated));
    if (!menu) {
        return std::unexpected(menu.error());
    }
    return std::unique_ptr<Menu>(std::move(*menu));
}

// The small-icon width, or 16 when the system reports 0.
std::uint32_t menu_icon_size() {
    int const side = GetSystemMetrics(SM_CXSMICON);
    return side > 0 ? static_cast<std::uint32_t>(side) : 16;
}

} // namespace velmora::platform

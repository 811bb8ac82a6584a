#pragma once

#include "platform/error.h"
#include "platform/image.h"
#include "platform/window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

struct MenuItemOptions {
    std::string id;
    std::string text;
    bool enabled = true;
};

// Modifier keys of an accelerator, as bits.
enum class Modifier : std::uint8_t { Control = 1, Shift = 2, Alt = 4, Super = 8 };

// A key combination shown beside an item. `key` is one printable character (upper case for
// letters), "F1" to "F24", or one of the names "Enter", "Tab", "Space", "Backspace", "Delete",
// "Escape", "Up", "Down", "Left", "Right", "Home", "End", "PageUp", "PageDown", "Insert".
struct Accelerator {
    std::uint8_t modifiers = 0;
    std::string key;
    bool operator==(Accelerator const&) const = default;
};

enum class MenuEntryKind { Item, Check, Separator, Submenu };

// One entry of a menu built as a whole; a submenu carries its own entries.
struct MenuEntry {
    MenuEntryKind kind = MenuEntryKind::Item;
    // Reported when the entry is chosen.
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<Accelerator> accelerator;
    // Drawn pixel for pixel: sized to menu_icon_size() by whoever gives it.
    std::optional<RgbaImage> icon;
    std::vector<MenuEntry> children;
    bool operator==(MenuEntry const&) const = default;
};

// Item id of the chosen item. Loop thread.
using MenuActivated = std::function<void(std::string const& id)>;

// A pop-up menu. Loop thread only.
class Menu {
public:
    virtual ~Menu() = default;
    [[nodiscard]] virtual Result<void> append(MenuItemOptions const& item) = 0;
    // Replaces everything the menu shows with these entries. A check entry that is chosen turns
    // its mark over by itself before the choice is reported.
    [[nodiscard]] virtual Result<void> set_entries(std::vector<MenuEntry> const& entries) = 0;
    // Opens the menu over the window: its top-left corner at the position (physical pixels from
    // the window's inner top-left corner; any number but NaN, held to what the window system can
    // place), or at the cursor when there is none. Fails when the window is not shown.
    [[nodiscard]] virtual Result<void> pop_up(Window& window, std::optional<Point> position) = 0;
};

// Loop thread only.
[[nodiscard]] Result<std::unique_ptr<Menu>> create_menu(MenuActivated on_activated);

// The side, in pixels, of the square in which menus draw an entry's icon. Any thread.
std::uint32_t menu_icon_size();

} // namespace velmora::platform

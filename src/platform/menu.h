#pragma once

#include "platform/error.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora::platform {

struct MenuItemOptions {
    std::string id;
    std::string text;
    bool enabled = true;
};

// Item id of the chosen item. Loop thread.
using MenuActivated = std::function<void(std::string const& id)>;

// A pop-up menu. Loop thread only.
class Menu {
public:
    virtual ~Menu() = default;
    [[nodiscard]] virtual Result<void> append(MenuItemOptions const& item) = 0;
};

// Loop thread only.
[[nodiscard]] Result<std::unique_ptr<Menu>> create_menu(MenuActivated on_activated);

} // namespace velmora::platform

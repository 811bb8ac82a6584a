#pragma once

#include "platform/error.h"
#include "platform/menu.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora::runtime {

class App;

struct MenuItem {
    std::string id;
    std::string text;
    bool enabled = true;

    // Loop thread: menus and their items belong to it.
    [[nodiscard]] static Result<MenuItem> create(App& app, std::string id, std::string text,
                                                 bool enabled);
};

// The id of the chosen item, handed to the application's menu handlers on the loop thread.
struct MenuEvent {
    std::string id;
};
using MenuEventHandler = std::function<void(App&, MenuEvent const&)>;

// A pop-up menu. Loop thread only.
class Menu {
public:
    [[nodiscard]] static Result<std::shared_ptr<Menu>> create(App& app);
    [[nodiscard]] Result<void> append(MenuItem const& item);
    platform::Menu& native() { return *m_native; }

private:
    explicit Menu(std::unique_ptr<platform::Menu> native) : m_native(std::move(native)) {}
    std::unique_ptr<platform::Menu> m_native;
};

} // namespace velmora::runtime

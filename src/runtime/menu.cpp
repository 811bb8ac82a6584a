/*
 * Wraps platform menus so that they are made only on the event-loop thread and report chosen items
 * to the App. Both creators check the thread first and fail with the same message anywhere else.
 */
#include "runtime/menu.h"

#include "runtime/application.h"

namespace velmora::runtime {
namespace {

constexpr char OFF_LOOP_ERROR[] = "menus are made and changed on the event-loop thread only";

} // namespace

Result<MenuItem> MenuItem::create(App& app, std::string id, std::string text, bool enabled) {
    if (!app.is_loop_thread()) {
        return make_error(OFF_LOOP_ERROR);
    }
    return MenuItem{std::move(id), std::move(text), enabled};
}

Result<std::shared_ptr<Menu>> Menu::create(App& app) {
    if (!app.is_loop_thread()) {
        return make_error(OFF_LOOP_ERROR);
    }
    // The callback holds app by reference, so app must outlive the native menu.
    auto native =
        app.backend().create_menu([&app](std::string const& id) { app.deliver_menu_event(id); });
    if (!native) {
        return std::unexpected(native.error());
    }
    return std::shared_ptr<Menu>(new Menu(std::move(*native)));
}

Result<void> Menu::append(MenuItem const& item) {
    return m_native->append(platform::MenuItemOptions{item.id, item.text, item.enabled});
}

} // namespace velmora::runtime

// Drives the platform's menu and tray seams alone, as the page's menu and tray commands use them:
// a shown window, a tray icon with an image and a menu of every entry kind, that menu popped up
// over the window at a position, and the tray's menu popped up on a right-button release. Prints
// one line per observation on stdout. Usage: velmora-menu-tray-probe
#include "platform/event_loop.h"
#include "platform/menu.h"
#include "platform/tray.h"
#include "platform/window.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace velmora::platform;

class Listener final : public WindowListener {
public:
    CloseResponse on_close_requested() override { return CloseResponse::Close; }
    void on_focus_changed(Focus) override {}
    void on_destroyed() override {}
};

void say(std::string const& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Built field by field: an initializer that leaves fields out is warned about.
MenuEntry entry(MenuEntryKind kind, std::string id, std::string text) {
    MenuEntry made;
    made.kind = kind;
    made.id = std::move(id);
    made.text = std::move(text);
    return made;
}

std::vector<MenuEntry> entries() {
    MenuEntry first = entry(MenuEntryKind::Item, "1", "First");
    first.accelerator = Accelerator{static_cast<std::uint8_t>(Modifier::Control), "S"};
    MenuEntry second = entry(MenuEntryKind::Check, "2", "Second");
    second.checked = true;
    first.icon = RgbaImage{std::vector<std::uint8_t>(16 * 16 * 4, 0x80), 16, 16};
    MenuEntry more = entry(MenuEntryKind::Submenu, "", "More");
    more.children.push_back(entry(MenuEntryKind::Item, "3", "Third"));
    return {first, second, entry(MenuEntryKind::Separator, "", ""), more};
}

RgbaImage red_square() {
    RgbaImage image{{}, 16, 16};
    for (int i = 0; i < 16 * 16; ++i) {
        image.pixels.insert(image.pixels.end(), {0xff, 0, 0, 0xff});
    }
    return image;
}

} // namespace

int main() {
    auto loop = create_event_loop();
    if (!loop) {
        std::fprintf(stderr, "%s\n", loop.error().message.c_str());
        return 1;
    }
    Listener listener;
    std::unique_ptr<Window> window;
    std::unique_ptr<Menu> menu;
    std::unique_ptr<TrayIcon> tray;
    int const code = (*loop)->run([&] {
        WindowOptions options;
        options.title = "menu probe";
        options.inner_size = {400, 300};
        options.outer = PixelRect{100, 100, 0, 0};
        window = *create_window(options, listener);
        window->show();
        menu = *create_menu([](std::string const& id) { say("chosen " + id); });
        if (auto set = menu->set_entries(entries()); !set) {
            say("set_entries failed " + set.error().message);
        }
        tray = *create_tray_icon([&](TrayEvent const& event) {
            if (auto const* click = std::get_if<TrayClick>(&event.kind)) {
                bool const released = click->state == ButtonState::Released;
                say(std::string("tray click ") + (released ? "released" : "pressed"));
                if (released && click->button == MouseButton::Right) {
                    tray->pop_up_menu();
                }
            }
        });
        (void)tray->set_image(red_square());
        tray->set_tooltip("probe");
        tray->set_menu(menu.get());
        // Popped up once the window is on the screen, as a page's call would do.
        std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            (void)(*loop)->post([&] {
                auto popped = menu->pop_up(*window, Point{20, 30});
                say(popped ? "popped" : "pop_up failed " + popped.error().message);
            });
        }).detach();
    });
    tray.reset();
    menu.reset();
    window.reset();
    return code;
}

/*
 * Test doubles for the platform event loop, window, web view, menu and tray icon. They are all
 * tied to one FakeDesktop, which must outlive them and holds the state they share. Each fake keeps
 * a reference to that desktop and leaves its recorded state in public fields, so a test reads or
 * sets that state directly. The desktop carries the call log, the queue of tasks, raw pointers to
 * the live fakes, the monitor, folder and cursor answers, and optional texts that switch a service
 * to failing.
 */
#pragma once

#include "platform/event_loop.h"
#include "platform/menu.h"
#include "platform/tray.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "runtime/backend.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

// Declared ahead because every fake below holds a FakeDesktop reference before that class is
// defined.
class FakeDesktop;

// A loop that runs queued tasks only when the test says so.
class FakeEventLoop final : public platform::EventLoop {
public:
    explicit FakeEventLoop(FakeDesktop& desktop) : m_desktop(desktop) {}
    ~FakeEventLoop() override;
    int run(std::function<void()> on_ready) override;
    Result<void> post(std::function<void()> task) override;
    Result<void> request_exit(int code) override;
    bool is_loop_thread() const override;

    // Runs queued tasks, including those they queue, until none is left.
    void run_queued();

private:
    FakeDesktop& m_desktop;
};

// Every getter returns a public field, so a test changes what the runtime sees, such as minimised
// or scale, by assigning that field.
class FakeWindow final : public platform::Window {
public:
    FakeWindow(FakeDesktop& desktop, platform::WindowOptions options,
               platform::WindowListener& listener)
        : m_desktop(desktop), options(std::move(options)), listener(listener) {}
    ~FakeWindow() override;
    void show() override;
    void hide() override;
    void focus() override;
    bool is_visible() const override { return visible; }
    bool is_minimised() const override { return minimised; }
    bool is_foreground() const override { return foreground; }
    platform::PixelRect inner_rect() const override { return inner; }
    platform::PixelRect outer_rect() const override { return outer; }
    double scale_factor() const override { return scale; }
    platform::WindowAttributes attributes() const override { return state; }
    // The title comes from the creation options, so it stays what the window was created with
    // unless a test edits options.
    std::string title() const override { return options.title; }
    // Starts as Light; a test sets drawn_in to nullopt to report no theme.
    std::optional<platform::Theme> theme() const override { return drawn_in; }
    void set_maximised(bool maximised) override;

    FakeDesktop& m_desktop;
    platform::WindowOptions options;
    platform::WindowListener& listener;
    bool visible = false;
    bool minimised = false;
    bool foreground = false;
    platform::PixelRect inner{100, 80, 1280, 860};
    // The outer default differs from the inner one by 4 and 30 in the first two values and by 8
    // and 34 in the last two, so it encloses the inner rect with a frame.
    platform::PixelRect outer{96, 50, 1288, 894};
    double scale = 1;
    platform::WindowAttributes state;
    std::optional<platform::Theme> drawn_in = platform::Theme::Light;
};

class FakeWebView final : public platform::WebView {
public:
    FakeWebView(FakeDesktop& desktop, platform::WebViewOptions options)
        : m_desktop(desktop), options(std::move(options)) {}
    ~FakeWebView() override;
    // No page load is simulated: the URL only replaces options.url, which current_uri returns as
    // given.
    void navigate(std::string const& url) override { options.url = url; }
    // Scripts are kept in call order and never run, so a test reads evaluated to see what was
    // sent.
    void evaluate_script(std::string script) override { evaluated.push_back(std::move(script)); }
    std::string current_uri() const override { return options.url; }
    platform::PixelRect bounds() const override { return place; }
    // Each call flips the flag, so two calls leave devtools closed again.
    void toggle_devtools() override { devtools_open = !devtools_open; }

    FakeDesktop& m_desktop;
    platform::WebViewOptions options;
    std::vector<std::string> evaluated;
    platform::PixelRect place{0, 0, 1280, 860};
    bool devtools_open = false;
};

class FakeMenu final : public platform::Menu {
public:
    FakeMenu(FakeDesktop& desktop, platform::MenuActivated activated)
        : m_desktop(desktop), activated(std::move(activated)) {}
    ~FakeMenu() override;
    Result<void> append(platform::MenuItemOptions const& item) override;
    Result<void> set_entries(std::vector<platform::MenuEntry> const& shown) override;
    Result<void> pop_up(platform::Window& window, std::optional<platform::Point> position) override;

    FakeDesktop& m_desktop;
    // Public, so a test can call it itself to act as the user choosing an item.
    platform::MenuActivated activated;
    std::vector<platform::MenuItemOptions> items;
    // What the last set_entries gave.
    std::vector<platform::MenuEntry> entries;
    // One record per pop-up request; the window pointer is not owned and is only worth
    // dereferencing while that window lives.
    struct PopUp {
        platform::Window* window;
        std::optional<platform::Point> position;
    };
    std::vector<PopUp> pop_ups;
};

class FakeTrayIcon final : public platform::TrayIcon {
public:
    FakeTrayIcon(FakeDesktop& desktop, platform::TrayReport report)
        : m_desktop(desktop), report(std::move(report)) {}
    ~FakeTrayIcon() override;
    Result<void> set_image(platform::RgbaImage const& image) override;
    void set_tooltip(std::string const& text) override;
    void set_menu(platform::Menu* menu) override;
    void pop_up_menu() override;
    void set_visible(bool shown) override;

    FakeDesktop& m_desktop;
    platform::TrayReport report;
    std::optional<platform::RgbaImage> image;
    std::optional<std::string> tooltip;
    // Not owned by the icon; null by default.
    platform::Menu* menu = nullptr;
    int pop_ups = 0;
    bool visible = true;
};

// Every fake seam in one place: what the runtime asked for, in order, and switches that make a
// service fail. Objects the runtime owns are reachable through raw pointers while they live.
class FakeDesktop {
public:
    runtime::Backend backend();

    // Every call the runtime made on the fakes, in order ("create_window", "show", ...).
    std::vector<std::string> log;

    FakeEventLoop* loop = nullptr;
    std::deque<std::function<void()>> queue;
    bool loop_gone = false;
    bool on_loop_thread = true;
    std::optional<int> exit_code;

    std::vector<FakeWindow*> windows;
    std::vector<FakeWebView*> web_views;
    std::vector<FakeMenu*> menus;
    std::vector<FakeTrayIcon*> tray_icons; // only those alive

    platform::MonitorGeometry monitor{1, {0, 0, 1920, 1080}};
    platform::FrameExtents frame{};
    std::filesystem::path data_home;
    // The user's folders the desktop names; the others are unknown.
    std::map<platform::UserFolder, std::filesystem::path> user_folders;
    // One monitor by default; its second rect differs from the first only in its last value, 1040
    // against 1080.
    std::vector<platform::Monitor> monitors{
        {"Fake One", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1, true}};
    // Lies inside the default monitor, at a third of its 1920 width and 1080 height.
    std::optional<platform::PhysicalPoint> cursor = platform::PhysicalPoint{640, 360};
    std::uint32_t menu_icon_side = 16;

    // All empty by default, so no service is switched to failing until a test sets one.
    std::optional<std::string> fail_event_loop;
    std::optional<std::string> fail_window;
    std::optional<std::string> fail_web_view;
    std::optional<std::string> fail_menu;
    std::optional<std::string> fail_tray_icon;
    std::optional<std::string> fail_data_home;
    // Fails the append of the item with this id.
    std::optional<std::string> fail_append_of;
    // Fails every menu pop-up with this text.
    std::optional<std::string> fail_pop_up;
};

} // namespace velmora::testing

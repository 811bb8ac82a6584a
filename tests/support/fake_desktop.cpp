/*
 * Stands in for the desktop platform. The backend's factory functions create fake event loops,
 * windows, web views, tray icons and menus that write each call into the FakeDesktop's log and
 * keep their state in public fields for tests to check. Each fake registers itself in the
 * desktop's lists when created and removes itself when destroyed. Posted tasks wait in the
 * desktop's queue until run_queued or run drains it, and the fail_ fields make chosen calls return
 * errors.
 */
#include "support/fake_desktop.h"

#include <algorithm>

namespace velmora::testing {

FakeEventLoop::~FakeEventLoop() {
    // Clears the desktop's pointer so nothing drives a destroyed loop through it.
    m_desktop.loop = nullptr;
}

int FakeEventLoop::run(std::function<void()> on_ready) {
    m_desktop.log.push_back("run");
    on_ready();
    // Tasks queued by on_ready run before the exit code is read. The result is 0 when no exit was
    // requested.
    run_queued();
    return m_desktop.exit_code.value_or(0);
}

Result<void> FakeEventLoop::post(std::function<void()> task) {
    if (m_desktop.loop_gone) {
        return make_error("the event loop is gone");
    }
    m_desktop.queue.push_back(std::move(task));
    return {};
}

Result<void> FakeEventLoop::request_exit(int code) {
    if (m_desktop.loop_gone) {
        return make_error("the event loop is gone");
    }
    m_desktop.log.push_back("request_exit " + std::to_string(code));
    // The exit code is set only when this queued task runs, after the tasks queued before it.
    m_desktop.queue.push_back([this, code] { m_desktop.exit_code = code; });
    return {};
}

bool FakeEventLoop::is_loop_thread() const {
    return m_desktop.on_loop_thread;
}

void FakeEventLoop::run_queued() {
    while (!m_desktop.queue.empty()) {
        // Each task is moved out before it runs, so a task may queue more. The loop checks the
        // queue again and runs those in the same call.
        auto task = std::move(m_desktop.queue.front());
        m_desktop.queue.pop_front();
        task();
    }
}

FakeWindow::~FakeWindow() {
    std::erase(m_desktop.windows, this);
}

void FakeWindow::show() {
    m_desktop.log.push_back("show");
    visible = true;
}

void FakeWindow::hide() {
    m_desktop.log.push_back("hide");
    visible = false;
    // A hidden window also loses the foreground.
    foreground = false;
}

void FakeWindow::focus() {
    m_desktop.log.push_back("focus");
    // Focusing restores a minimised window.
    minimised = false;
    foreground = true;
}

void FakeWindow::set_maximised(bool maximised) {
    m_desktop.log.push_back(maximised ? "maximise" : "unmaximise");
    state.maximised = maximised;
}

FakeWebView::~FakeWebView() {
    std::erase(m_desktop.web_views, this);
}

FakeMenu::~FakeMenu() {
    std::erase(m_desktop.menus, this);
}

Result<void> FakeMenu::append(platform::MenuItemOptions const& item) {
    m_desktop.log.push_back("append " + item.id);
    // The append is logged before any refusal, so a failed append still shows in the log.
    if (m_desktop.fail_append_of == item.id) {
        return make_error("append refused");
    }
    items.push_back(item);
    return {};
}

Result<void> FakeMenu::set_entries(std::vector<platform::MenuEntry> const& shown) {
    m_desktop.log.push_back("set_entries");
    entries = shown;
    return {};
}

Result<void> FakeMenu::pop_up(platform::Window& window, std::optional<platform::Point> position) {
    m_desktop.log.push_back("pop_up");
    if (m_desktop.fail_pop_up) {
        return make_error(*m_desktop.fail_pop_up);
    }
    pop_ups.push_back({&window, position});
    return {};
}

FakeTrayIcon::~FakeTrayIcon() {
    m_desktop.log.push_back("destroy_tray_icon");
    std::erase(m_desktop.tray_icons, this);
}

Result<void> FakeTrayIcon::set_image(platform::RgbaImage const& candidate) {
    m_desktop.log.push_back("set_image");
    // A 2 by 2 image needs 16 bytes. Any other pixel count is refused, and the old image is kept.
    if (candidate.pixels.size() != std::size_t{candidate.width} * candidate.height * 4) {
        return make_error("bad image");
    }
    image = candidate;
    return {};
}

void FakeTrayIcon::set_tooltip(std::string const& text) {
    m_desktop.log.push_back("set_tooltip");
    tooltip = text;
}

void FakeTrayIcon::set_menu(platform::Menu* attached) {
    m_desktop.log.push_back("set_menu");
    menu = attached;
}

void FakeTrayIcon::set_visible(bool shown) {
    m_desktop.log.push_back(shown ? "show_tray_icon" : "hide_tray_icon");
    visible = shown;
}

void FakeTrayIcon::pop_up_menu() {
    m_desktop.log.push_back("pop_up_menu");
    ++pop_ups;
}

runtime::Backend FakeDesktop::backend() {
    // Each lambda captures this desktop, so the desktop must outlive the backend and the fakes it
    // creates, which are built over it.
    return runtime::Backend{
        .create_event_loop = [this]() -> Result<std::unique_ptr<platform::EventLoop>> {
            log.push_back("create_event_loop");
            if (fail_event_loop) {
                return make_error(*fail_event_loop);
            }
            auto created = std::make_unique<FakeEventLoop>(*this);
            // The pointer is kept so tests and fixtures can drain the loop through desktop.loop.
            loop = created.get();
            return created;
        },
        .primary_monitor = [this]() -> Result<platform::MonitorGeometry> { return monitor; },
        .frame_extents = [this](platform::Decorations) { return frame; },
        .create_window = [this](platform::WindowOptions const& options,
                                platform::WindowListener& listener)
            -> Result<std::unique_ptr<platform::Window>> {
            // Every factory logs its call before checking its fail_ field, so attempts that fail
            // are logged too.
            log.push_back("create_window");
            if (fail_window) {
                return make_error(*fail_window);
            }
            auto created = std::make_unique<FakeWindow>(*this, options, listener);
            // The window registers itself here and leaves on destruction, so windows.at(0) is the
            // first window still alive.
            windows.push_back(created.get());
            return created;
        },
        .create_web_view = [this](platform::Window&, platform::WebViewOptions options)
            -> Result<std::unique_ptr<platform::WebView>> {
            log.push_back("create_web_view");
            if (fail_web_view) {
                return make_error(*fail_web_view);
            }
            auto created = std::make_unique<FakeWebView>(*this, std::move(options));
            web_views.push_back(created.get());
            return created;
        },
        .create_tray_icon =
            [this](platform::TrayReport report) -> Result<std::unique_ptr<platform::TrayIcon>> {
            log.push_back("create_tray_icon");
            if (fail_tray_icon) {
                return make_error(*fail_tray_icon);
            }
            auto created = std::make_unique<FakeTrayIcon>(*this, std::move(report));
            tray_icons.push_back(created.get());
            return created;
        },
        .create_menu =
            [this](platform::MenuActivated activated) -> Result<std::unique_ptr<platform::Menu>> {
            log.push_back("create_menu");
            if (fail_menu) {
                return make_error(*fail_menu);
            }
            auto created = std::make_unique<FakeMenu>(*this, std::move(activated));
            menus.push_back(created.get());
            return created;
        },
        .menu_icon_size = [this] { return menu_icon_side; },
        .local_data_folder = [this]() -> Result<std::filesystem::path> {
            if (fail_data_home) {
                return make_error(*fail_data_home);
            }
            return data_home;
        },
        .user_folder = [this](platform::UserFolder folder) -> Result<std::filesystem::path> {
            auto found = user_folders.find(folder);
            if (found == user_folders.end()) {
                // Only folders put in user_folders exist.
                return make_error("unknown path: the desktop names no such folder");
            }
            return found->second;
        },
        .monitors = [this] { return monitors; },
        .cursor_position = [this]() -> Result<platform::PhysicalPoint> {
            // Without a cursor set, the desktop reports no pointer.
            if (!cursor) {
                return make_error("the desktop has no pointer");
            }
            return *cursor;
        },
    };
}

} // namespace velmora::testing

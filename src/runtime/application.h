#pragma once

#include "config/compiled_app.h"
#include "platform/error.h"
#include "platform/event_loop.h"
#include "runtime/backend.h"
#include "runtime/menu.h"
#include "runtime/plugin.h"
#include "runtime/task_pool.h"
#include "runtime/tray.h"
#include "runtime/web_view_extensions.h"
#include "runtime/window.h"
#include "runtime/window_event.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::runtime {

class App;

// Runs once when the loop is ready, after the windows exist. Loop thread.
using SetupHook = std::function<Result<void>(App&)>;

// Everything the builder hands over to the running application.
struct AppParts {
    std::string invoke_key;
    std::string bridge_script;
    std::vector<std::unique_ptr<Plugin>> plugins;
    // Appended after the registered plugins, in this order.
    std::vector<std::unique_ptr<Plugin>> core_plugins;
    std::shared_ptr<WebViewExtensions> extensions;
    SetupHook setup;
    std::vector<WindowEventHandler> window_event_handlers;
    config::CompiledApp compiled;
    Backend backend;
    std::unique_ptr<platform::EventLoop> loop;
};

// The running application: the event loop, the windows, the tray icons, the plugins and the
// compiled-in data. Created by the builder; lives until the process ends.
class App final : public AppContext, private DesktopServices {
public:
    explicit App(AppParts parts);
    ~App() override;

    // Appends the runtime's own plugins, initialising each, then initialises the registered ones
    // in list order. Called once by the builder.
    [[nodiscard]] Result<void> initialize_plugins();
    // Hands the application to the bridge's web-view extensions. Called once by the builder.
    void attach_extensions();

    // Runs the event loop on the calling (first) thread and ends the process with the loop's
    // exit code after the plugins' exit report and the clean-up. A failure of the ready step ends
    // it with 101.
    [[noreturn]] void run();

    // The ready step: creates the windows whose creation flag is on, prepares the asset table,
    // runs the setup hook and passes the ready report to the plugins. A failure is a fatal report
    // (config::FatalStop). Loop thread.
    void ready();

    // Releases the tray icons and hides every window. Loop thread.
    void cleanup();

    platform::EventLoop& loop() const { return *m_loop; }
    config::PermissionAuthority const& permissions() const { return *m_compiled.permissions; }
    config::AssetTable const& assets() const { return *m_compiled.assets; }
    std::optional<std::vector<std::string_view>> const& script_api_texts() const {
        return m_compiled.script_api_texts;
    }
    // The plugins in list order; fixed once the application is built. Any thread.
    std::vector<Plugin*> plugins() const;
    // True while a window with this label exists. Any thread.
    bool has_window(std::string_view label) const;
    // Runs the script in the page of the window with this label; false when there is none.
    // Any thread: from another thread it is queued to the loop.
    bool evaluate_in(std::string_view label, std::string script);
    bool is_loop_thread() const { return m_loop->is_loop_thread(); }
    Backend const& backend() const override { return m_backend; }
    std::vector<std::shared_ptr<Window>> windows() const override;
    [[nodiscard]] Result<void> run_on_loop(std::function<void()> task) override;
    std::string const& invoke_key() const { return m_invoke_key; }
    std::string const& bridge_script() const { return m_bridge_script; }
    std::optional<platform::RgbaImage> const& default_window_icon() const;
    // The window with exactly this label, or null. Loop thread.
    std::shared_ptr<Window> window(std::string_view label) const;

    // Creates one window of the description with its web view. Loop thread.
    [[nodiscard]] Result<std::shared_ptr<Window>>
    create_window(config::WindowDefinition const& definition);

    // Called by the windows, menus and tray icons of this application. Loop thread.
    void deliver_window_event(Window& window, WindowEvent const& event);
    void forget_window(Window& window);
    // The web view with this label shows a new page; the plugins drop what the old one made.
    void page_replaced(std::string const& label);
    void deliver_menu_event(std::string id);
    void add_menu_handler(MenuEventHandler handler);
    void add_tray_icon(std::shared_ptr<TrayIcon> icon);

    config::AppDescription const& description() const override;
    config::PackageDetails const& package() const override;
    void spawn(std::function<void()> task) override;
    Result<std::shared_ptr<Channel>> channel(nlohmann::json const& value,
                                             std::string const& webview_label) override;
    DesktopServices& desktop() override { return *this; }

private:
    Result<std::unique_ptr<platform::Menu>>
    create_menu(platform::MenuActivated on_activated) override;
    Result<std::unique_ptr<platform::TrayIcon>>
    create_tray_icon(platform::TrayReport on_report) override;
    std::uint32_t menu_icon_size() const override { return m_backend.menu_icon_size(); }
    platform::Window* native_window(std::string_view label) override;

    [[nodiscard]] Result<void> initialize(Plugin& plugin);
    [[nodiscard]] Result<std::filesystem::path>
    web_view_data_folder(config::WindowDefinition const& definition) const;
    std::vector<platform::StartupScript> startup_scripts(std::string const& label) const;

    std::string m_invoke_key;
    std::string m_bridge_script;
    // Held while plugins are initialised and told of destroyed windows and replaced pages.
    std::mutex m_plugins_lock;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
    std::vector<std::unique_ptr<Plugin>> m_core_plugins;
    std::shared_ptr<WebViewExtensions> m_extensions;
    SetupHook m_setup;
    std::vector<WindowEventHandler> m_window_event_handlers;
    config::CompiledApp m_compiled;
    Backend m_backend;
    TaskPool m_tasks;
    std::unique_ptr<platform::EventLoop> m_loop;
    // Written on the loop thread; the lock lets other threads ask which windows exist.
    mutable std::mutex m_windows_lock;
    // Declared after the loop, so windows and icons go before the loop they belong to.
    std::vector<std::shared_ptr<Window>> m_windows;
    std::vector<MenuEventHandler> m_menu_handlers;
    std::vector<std::shared_ptr<TrayIcon>> m_tray_icons;
};

// Asks the event loop to end the application with this code; always queued. Fails only when the
// loop is gone. Any thread.
[[nodiscard]] Result<void> request_exit(App& app, int code);

} // namespace velmora::runtime

/*
 * Runs the desktop application: it owns the event loop, the windows, the tray icons and the
 * plugins, and routes window, menu and page events between them. run drives the loop, whose ready
 * callback creates the windows and runs the setup hook; after that, events arrive from the windows
 * and the back end. m_windows_lock guards the window list so other threads can look windows up.
 * m_plugins_lock is held while plugins are initialised or told of windows and pages. Windows are
 * registered only once their web view exists, and they are removed through a task queued to the
 * loop.
 */
#include "runtime/application.h"
#include "runtime/json_text.h"

#include "config/fatal.h"
#include "config/names.h"
#include "platform/system.h"
#include "runtime/source_position.h"
#include "runtime/window_placement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace velmora::runtime {
namespace {

constexpr char SETUP_FAILED[] = "Failed to setup app: ";
constexpr char SETUP_HOOK_FAILED[] = "error encountered during setup hook: ";
constexpr int FATAL_EXIT_CODE = 101;

std::string page_address(config::WindowUrl const& url) {
    // An external URL is used as given. A local page becomes an address under the asset scheme's
    // localhost, e.g. path "index.html" gives "<scheme>://localhost/index.html".
    if (auto const* external = std::get_if<config::ExternalUrl>(&url)) {
        return external->url.href();
    }
    return std::string(names::LOCAL_ASSET_SCHEME) + "://localhost/" +
           std::get<config::LocalPage>(url).path;
}

// The web engine's own threads and static objects are not torn down: the process ends here.
[[noreturn]] void end_process(int code) {
    // std::_Exit neither flushes C streams nor runs destructors or atexit handlers, so every open
    // output stream is flushed first.
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace

// Members are built in their declaration order in the header, not in the order of this list. The
// task pool gets at least two threads, which also covers hardware_concurrency reporting 0.
App::App(AppParts parts)
    : m_invoke_key(std::move(parts.invoke_key)), m_bridge_script(std::move(parts.bridge_script)),
      m_plugins(std::move(parts.plugins)), m_core_plugins(std::move(parts.core_plugins)),
      m_extensions(std::move(parts.extensions)), m_setup(std::move(parts.setup)),
      m_window_event_handlers(std::move(parts.window_event_handlers)),
      m_compiled(std::move(parts.compiled)), m_backend(std::move(parts.backend)),
      m_tasks(std::max(2u, std::thread::hardware_concurrency())), m_loop(std::move(parts.loop)) {
}

App::~App() = default;

Result<void> App::initialize_plugins() {
    std::scoped_lock lock(m_plugins_lock);
    // Counted before the core plugins are appended, so the second loop covers only the registered
    // plugins and no core plugin is initialised twice.
    auto const registered = m_plugins.size();
    // Core plugins are initialised first, although they end up after the registered ones in the
    // list. When one fails, it and the core plugins after it are never appended, and they are
    // destroyed with the exchanged vector.
    for (auto& plugin : std::exchange(m_core_plugins, {})) {
        if (auto started = initialize(*plugin); !started) {
            return started;
        }
        m_plugins.push_back(std::move(plugin));
    }
    for (std::size_t i = 0; i < registered; ++i) {
        if (auto started = initialize(*m_plugins[i]); !started) {
            return started;
        }
    }
    return {};
}

void App::attach_extensions() {
    if (m_extensions) {
        m_extensions->attach(*this);
    }
}

Result<void> App::initialize(Plugin& plugin) {
    if (auto started = plugin.initialize(*this); !started) {
        // Prefixes the plugin's own message with its name, e.g. "failed to initialize plugin `x`:
        // denied".
        return make_error("failed to initialize plugin `" + std::string(plugin.name()) +
                          "`: " + started.error().message);
    }
    return {};
}

void App::run() {
    // The ready step runs inside the loop. A fatal report from it ends the process with 101 at
    // once, so the plugins' exit report and the clean-up are skipped.
    int const code = m_loop->run([this] {
        try {
            ready();
        } catch (config::FatalStop const&) {
            end_process(FATAL_EXIT_CODE);
        }
    });
    // Reached only once the loop has returned its exit code; each plugin hears that code before
    // the windows are hidden.
    for (auto* plugin : plugins()) {
        plugin->on_exit(code);
    }
    cleanup();
    end_process(code);
}

void App::ready() {
    for (auto const& definition : m_compiled.description.windows) {
        // Windows are created in the description's order. One that fails stops the ready step with
        // a fatal report, and the windows after it are not created.
        if (!definition.create) {
            continue;
        }
        if (auto created = create_window(definition); !created) {
            config::fatal(here(), SETUP_FAILED + created.error().message);
        }
    }
    if (m_compiled.assets) {
        m_compiled.assets->prepare();
    }
    // Taking the hook out of m_setup means it runs at most once, even if ready were called again.
    if (auto setup = std::exchange(m_setup, nullptr)) {
        if (auto done = setup(*this); !done) {
            config::fatal(here(),
                          std::string(SETUP_FAILED) + SETUP_HOOK_FAILED + done.error().message);
        }
    }
    // Plugins hear the ready report last, after every window with its creation flag on exists and
    // the setup hook has run.
    for (auto* plugin : plugins()) {
        plugin->on_ready();
    }
}

void App::cleanup() {
    m_tray_icons.clear();
    for (auto const& window : m_windows) {
        // Windows whose native part is gone are skipped. Windows are only hidden here, not removed
        // from the list.
        if (auto* native = window->native()) {
            native->hide();
        }
    }
}

std::optional<platform::RgbaImage> const& App::default_window_icon() const {
    return m_compiled.default_window_icon;
}

std::vector<Plugin*> App::plugins() const {
    // Copies plain pointers without taking m_plugins_lock; they stay valid while the application
    // owns the plugins.
    std::vector<Plugin*> list;
    for (auto const& plugin : m_plugins) {
        list.push_back(plugin.get());
    }
    return list;
}

bool App::has_window(std::string_view label) const {
    return window(label) != nullptr;
}

bool App::evaluate_in(std::string_view label, std::string script) {
    auto target = window(label);
    // False both when no window has the label and when the window has no web view.
    if (!target || !target->web_view()) {
        return false;
    }
    // The web view queues the script to the loop when called from another thread.
    target->web_view()->evaluate_script(std::move(script));
    return true;
}

std::shared_ptr<Window> App::window(std::string_view label) const {
    std::scoped_lock lock(m_windows_lock);
    // Linear search under the lock, where the first window with the label wins. The returned
    // shared pointer keeps the window alive after the lock is released.
    for (auto const& window : m_windows) {
        if (window->label() == label) {
            return window;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<Window>> App::windows() const {
    std::scoped_lock lock(m_windows_lock);
    // Returns a copy, so callers can iterate over it while other threads change the list.
    return m_windows;
}

Result<void> App::run_on_loop(std::function<void()> task) {
    // On the loop thread the task runs before this returns; from any other thread the result only
    // tells whether queuing it worked.
    if (m_loop->is_loop_thread()) {
        task();
        return {};
    }
    return m_loop->post(std::move(task));
}

Result<std::filesystem::path>
App::web_view_data_folder(config::WindowDefinition const& definition) const {
    std::filesystem::path folder;
    // A folder given by the definition wins. Otherwise the folder is the back end's local data
    // folder joined with the app identifier, as in <data>/<identifier>.
    if (definition.data_directory) {
        folder = *definition.data_directory;
    } else {
        auto data_home = m_backend.local_data_folder();
        if (!data_home) {
            return std::unexpected(data_home.error());
        }
        folder = *data_home / m_compiled.description.identifier;
    }
    // The folder is created in either case, and a creation error gains the folder's path.
    if (auto created = platform::create_folder(folder); !created) {
        return make_error("failed to create the web view data folder " + folder.string() + ": " +
                          created.error().message);
    }
    return folder;
}

std::vector<platform::StartupScript> App::startup_scripts(std::string const& label) const {
    if (m_extensions) {
        return m_extensions->startup_scripts(label);
    }
    // Without extensions, only the bridge script is injected, and only into the main frame.
    return {{m_bridge_script, platform::InjectInto::MainFrame}};
}

Result<std::shared_ptr<Window>> App::create_window(config::WindowDefinition const& definition) {
    // Labels are unique: a second window with the same label is refused before anything is
    // created.
    if (window(definition.label)) {
        return make_error("a window labelled `" + definition.label + "` already exists");
    }
    auto folder = web_view_data_folder(definition);
    if (!folder) {
        return std::unexpected(folder.error());
    }
    auto monitor = m_backend.primary_monitor();
    if (!monitor) {
        return std::unexpected(monitor.error());
    }
    auto const decorations =
        definition.decorations ? platform::Decorations::Yes : platform::Decorations::No;
    auto const options = window_options(definition, *monitor, m_backend.frame_extents(decorations));

    auto window = std::make_shared<Window>(*this, definition.label);
    // The native window is attached before the web view is built, since the web view is created
    // inside it.
    auto native = m_backend.create_window(options, *window);
    if (!native) {
        return std::unexpected(native.error());
    }
    window->attach(std::move(*native));
    auto web_view = m_backend.create_web_view(
        *window->native(),
        platform::WebViewOptions{
            .data_folder = std::move(*folder),
            .startup_scripts = startup_scripts(definition.label),
            .protocols = m_extensions ? m_extensions->protocols(definition.label)
                                      : decltype(platform::WebViewOptions::protocols){},
            .on_message = m_extensions ? m_extensions->message_handler(definition.label) : nullptr,
            .on_messages_dropped =
                m_extensions ? m_extensions->dropped_messages_handler() : nullptr,
            .url = page_address(definition.url),
            .on_page_committed = [this, label = definition.label] { page_replaced(label); },
        });
    if (!web_view) {
        return std::unexpected(web_view.error());
    }
    window->attach(std::move(*web_view));
    {
        std::scoped_lock lock(m_windows_lock);
        m_windows.push_back(window);
    }
    if (definition.visible) {
        window->native()->show();
        if (definition.focus) {
            window->native()->focus();
        }
    }
    // The Created event follows registration and the show and focus steps, so handlers can already
    // find the window by its label.
    window->deliver(Created{});
    return window;
}

void App::deliver_window_event(Window& window, WindowEvent const& event) {
    // The runtime's own listener: the pages see the event first, and a page that listens for the
    // close request takes it over; then the application-wide handlers see the event.
    if (m_extensions && m_extensions->offer_to_pages(window.label(), event)) {
        // A close request that a page has taken over is prevented here, before the
        // application-wide handlers run; those handlers still see the event.
        if (auto const* close = std::get_if<CloseRequested>(&event)) {
            close->prevent_close();
        }
    }
    // Iterates a copy, so a handler that changes the handler list does not disturb this loop.
    auto const handlers = m_window_event_handlers;
    for (auto const& handler : handlers) {
        handler(window, event);
    }
}

void App::forget_window(Window& window) {
    {
        std::scoped_lock lock(m_plugins_lock);
        for (auto const& plugin : m_plugins) {
            plugin->on_window_destroyed(window.label());
        }
    }
    // Released from the queue: the back end is still inside the window's destruction.
    (void)m_loop->post([this, gone = window.shared_from_this()] {
        std::scoped_lock lock(m_windows_lock);
        std::erase(m_windows, gone);
    });
}

void App::page_replaced(std::string const& label) {
    std::scoped_lock lock(m_plugins_lock);
    for (auto const& plugin : m_plugins) {
        plugin->on_page_replaced(label);
    }
}

void App::deliver_menu_event(std::string id) {
    (void)m_loop->post([this, id = std::move(id)] {
        auto const handlers = m_menu_handlers;
        for (auto const& handler : handlers) {
            handler(*this, MenuEvent{id});
        }
    });
}

void App::add_menu_handler(MenuEventHandler handler) {
    m_menu_handlers.push_back(std::move(handler));
}

void App::add_tray_icon(std::shared_ptr<TrayIcon> icon) {
    m_tray_icons.push_back(std::move(icon));
}

config::AppDescription const& App::description() const {
    return m_compiled.description;
}

config::PackageDetails const& App::package() const {
    return m_compiled.package;
}

void App::spawn(std::function<void()> task) {
    m_tasks.spawn(std::move(task));
}

Result<std::shared_ptr<Channel>> App::channel(nlohmann::json const& value,
                                              std::string const& webview_label) {
    // Without extensions no channel can be resolved, so every value is refused with a message
    // naming the expected format.
    if (!m_extensions) {
        return make_error("invalid channel value `" + to_json_text(value) +
                          "`, expected a string in the `" + names::CHANNEL_ARGUMENT_PREFIX +
                          "ID` format");
    }
    return m_extensions->channel(value, webview_label);
}

Result<std::unique_ptr<platform::Menu>> App::create_menu(platform::MenuActivated on_activated) {
    return m_backend.create_menu(std::move(on_activated));
}

Result<std::unique_ptr<platform::TrayIcon>> App::create_tray_icon(platform::TrayReport on_report) {
    return m_backend.create_tray_icon(std::move(on_report));
}

platform::Window* App::native_window(std::string_view label) {
    auto const found = window(label);
    // Null when no window has the label; a found window's native part may also be null.
    return found ? found->native() : nullptr;
}

Result<void> request_exit(App& app, int code) {
    return app.loop().request_exit(code);
}

} // namespace velmora::runtime

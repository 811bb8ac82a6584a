#pragma once

#include "config/compiled_app.h"
#include "runtime/application.h"
#include "runtime/builder.h"
#include "support/fake_desktop.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velmora::testing {

// A folder of its own under the system's temporary folder, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(TemporaryFolder const&) = delete;
    TemporaryFolder& operator=(TemporaryFolder const&) = delete;
    std::filesystem::path const& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Window "main" as the compiled application defines it, on a local page (no URL to parse).
config::WindowDefinition main_window_definition();

// A compiled application with window "main", a 2 by 2 default window icon and an asset table
// whose `prepare` is logged in the desktop's log.
config::CompiledApp fake_compiled_app(FakeDesktop& desktop);

// The application built over the fake desktop, its data home in a temporary folder.
struct AppFixture {
    TemporaryFolder data_home;
    FakeDesktop desktop;
    std::unique_ptr<runtime::App> app;

    AppFixture() { desktop.data_home = data_home.path(); }

    // Builds the application; the builder's invoke key and script are fixed test values.
    void build(runtime::Builder builder);
    void build(runtime::Builder builder, config::CompiledApp compiled);
    // Builds with the shell's setup hook and window-event handler, runs the ready step and lets
    // the loop handle what it queued.
    void start_shell();

    FakeWindow& main_window() const { return *desktop.windows.at(0); }
    FakeTrayIcon& tray_icon() const { return *desktop.tray_icons.at(0); }
    // Reports a mouse action over the tray icon and lets the loop handle it.
    void tray(platform::TrayEventKind kind);
    // Chooses a menu item by id, as the system menu reports it, and lets the loop handle it.
    void choose(std::string const& id);
    // The system asks window "main" to close; true when the window may be destroyed.
    bool request_close();
};

runtime::Builder test_builder();

} // namespace velmora::testing

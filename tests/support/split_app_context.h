#pragma once

#include "runtime/plugin.h"
#include "support/fake_desktop.h"
#include "support/windowless_app_context.h"

#include <cstddef>
#include <deque>
#include <functional>

namespace velmora::testing {

// An application context over the fake desktop whose worker tasks and loop tasks wait in two
// queues until the test runs them, so that a test sees which work a command leaves to which
// thread, and in which order the two kinds finish. Channels are not offered. Test thread only.
class SplitAppContext final : public WindowlessAppContext {
public:
    SplitAppContext();

    config::AppDescription const& description() const override { return m_description; }
    config::PackageDetails const& package() const override { return m_package; }
    void spawn(std::function<void()> task) override { m_workers.push_back(std::move(task)); }
    [[nodiscard]] Result<std::shared_ptr<runtime::Channel>>
    channel(nlohmann::json const& value, std::string const& webview_label) override;
    runtime::DesktopServices& desktop() override { return m_services; }
    [[nodiscard]] Result<void> run_on_loop(std::function<void()> task) override;

    std::size_t waiting_workers() const { return m_workers.size(); }
    std::size_t waiting_loop_tasks() const { return m_loop.size(); }
    // Runs the worker task waiting at this place.
    void run_worker(std::size_t place = 0);
    // Runs the loop's tasks, also those they queue.
    void run_loop();
    // Runs workers and loop until nothing waits.
    void settle();

    FakeDesktop fakes;

private:
    class Services final : public runtime::DesktopServices {
    public:
        explicit Services(runtime::Backend backend) : m_backend(std::move(backend)) {}
        Result<std::unique_ptr<platform::Menu>>
        create_menu(platform::MenuActivated activated) override;
        Result<std::unique_ptr<platform::TrayIcon>>
        create_tray_icon(platform::TrayReport report) override;
        platform::Window* native_window(std::string_view) override { return nullptr; }
        std::uint32_t menu_icon_size() const override { return m_backend.menu_icon_size(); }

    private:
        runtime::Backend m_backend;
    };

    config::AppDescription m_description;
    config::PackageDetails m_package;
    Services m_services;
    std::deque<std::function<void()>> m_workers;
    std::deque<std::function<void()>> m_loop;
};

} // namespace velmora::testing

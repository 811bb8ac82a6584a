/*
 * Keeps worker tasks from spawn and loop tasks from run_on_loop in two deques that only the test
 * drains, and forwards menu and tray creation to the fake desktop's backend.
 */
#include "support/split_app_context.h"

namespace velmora::testing {

// fakes is declared before m_services, so it is already constructed when its backend is taken
// here.
SplitAppContext::SplitAppContext() : m_services(fakes.backend()) {
}

Result<std::shared_ptr<runtime::Channel>> SplitAppContext::channel(nlohmann::json const&,
                                                                   std::string const&) {
    return make_error("no channels in this test");
}

Result<void> SplitAppContext::run_on_loop(std::function<void()> task) {
    m_loop.push_back(std::move(task));
    return {};
}

void SplitAppContext::run_worker(std::size_t place) {
    // at() throws for a place past the end before anything is removed; the task is taken out
    // before it runs, so it may spawn further workers.
    auto task = std::move(m_workers.at(place));
    m_workers.erase(m_workers.begin() + static_cast<std::ptrdiff_t>(place));
    task();
}

void SplitAppContext::run_loop() {
    // Emptiness is checked again after each task, so loop tasks queued by a running task run in
    // the same call.
    while (!m_loop.empty()) {
        auto task = std::move(m_loop.front());
        m_loop.pop_front();
        task();
    }
}

void SplitAppContext::settle() {
    // Repeats the two phases because loop tasks may spawn workers and workers may queue loop
    // tasks.
    while (!m_workers.empty() || !m_loop.empty()) {
        while (!m_workers.empty()) {
            run_worker();
        }
        run_loop();
    }
}

Result<std::unique_ptr<platform::Menu>>
SplitAppContext::Services::create_menu(platform::MenuActivated activated) {
    return m_backend.create_menu(std::move(activated));
}

Result<std::unique_ptr<platform::TrayIcon>>
SplitAppContext::Services::create_tray_icon(platform::TrayReport report) {
    return m_backend.create_tray_icon(std::move(report));
}

} // namespace velmora::testing

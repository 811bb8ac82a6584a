#pragma once

#include "runtime/plugin.h"
#include "support/no_desktop.h"
#include "support/windowless_app_context.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora::testing {

// An application context whose spawned tasks wait in a queue until the test runs them, so a test
// can tell an answer given by the task from one given inline. Channels are not offered.
class QueuedAppContext final : public WindowlessAppContext {
public:
    QueuedAppContext();

    config::AppDescription const& description() const override { return m_description; }
    config::PackageDetails const& package() const override { return m_package; }
    void spawn(std::function<void()> task) override;
    [[nodiscard]] Result<std::shared_ptr<runtime::Channel>>
    channel(nlohmann::json const& value, std::string const& webview_label) override;
    runtime::DesktopServices& desktop() override { return m_desktop; }

    std::size_t pending_tasks() const;
    // Runs the queued tasks, each on a thread of its own, and waits for them all.
    void run_tasks();

private:
    config::AppDescription m_description;
    config::PackageDetails m_package;
    NoDesktop m_desktop;
    mutable std::mutex m_mutex;
    std::vector<std::function<void()>> m_tasks;
};

// Keeps the answers it is given. Thread-safe.
class RecordingResponder final : public runtime::Responder {
public:
    void respond(runtime::InvokeAnswer answer) override;
    std::vector<runtime::InvokeAnswer> answers() const;

private:
    mutable std::mutex m_mutex;
    std::vector<runtime::InvokeAnswer> m_answers;
};

} // namespace velmora::testing

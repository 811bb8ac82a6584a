/*
 * Holds spawned tasks in a mutex-guarded vector until run_tasks starts them, and keeps a
 * responder's answers under a mutex of its own. The constructor fills in the package details, and
 * channel always fails.
 */
#include "support/queued_app_context.h"

#include <thread>
#include <utility>

namespace velmora::testing {

QueuedAppContext::QueuedAppContext() {
    m_package.name = "Velmora坐席工作台";
    m_package.version.minor = 1;
    m_package.description = "Velmora 坐席工作台桌面壳";
    m_package.package_name = "pellamo-seat";
}

void QueuedAppContext::spawn(std::function<void()> task) {
    std::lock_guard const lock(m_mutex);
    m_tasks.push_back(std::move(task));
}

Result<std::shared_ptr<runtime::Channel>> QueuedAppContext::channel(nlohmann::json const&,
                                                                    std::string const&) {
    return make_error("channels are not offered here");
}

std::size_t QueuedAppContext::pending_tasks() const {
    std::lock_guard const lock(m_mutex);
    return m_tasks.size();
}

void QueuedAppContext::run_tasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard const lock(m_mutex);
        // Swapping under the lock lets a running task spawn more without deadlocking; those wait
        // for the next run_tasks.
        tasks.swap(m_tasks);
    }
    // Each jthread joins when this vector is destroyed at the end of the function, so run_tasks
    // returns only after every task has finished.
    std::vector<std::jthread> threads;
    for (auto& task : tasks) {
        threads.emplace_back(std::move(task));
    }
}

void RecordingResponder::respond(runtime::InvokeAnswer answer) {
    std::lock_guard const lock(m_mutex);
    m_answers.push_back(std::move(answer));
}

std::vector<runtime::InvokeAnswer> RecordingResponder::answers() const {
    std::lock_guard const lock(m_mutex);
    // A copy taken under the lock, so it can be read while other threads still respond.
    return m_answers;
}

} // namespace velmora::testing

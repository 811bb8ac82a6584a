/*
 * Runs queued callables on worker threads that are only created by the first `spawn`. Producers
 * and workers share the deque under one mutex and condition variable. Destruction requests a stop
 * on every worker, and the jthreads join as m_workers is destroyed, before the queue and lock it
 * uses.
 */
#include "runtime/task_pool.h"

#include <algorithm>

namespace velmora::runtime {

// A count of 0 becomes 1, so a spawned task always has a worker to run it.
TaskPool::TaskPool(std::size_t worker_count)
    : m_worker_count(std::max<std::size_t>(worker_count, 1)) {
}

TaskPool::~TaskPool() {
    for (auto& worker : m_workers) {
        worker.request_stop();
    }
    m_wake.notify_all();
}

void TaskPool::spawn(std::function<void()> task) {
    {
        std::scoped_lock lock(m_lock);
        m_queue.push_back(std::move(task));
        if (m_workers.empty()) {
            for (std::size_t i = 0; i < m_worker_count; ++i) {
                m_workers.emplace_back([this](std::stop_token stop) { work(stop); });
            }
        }
    }
    m_wake.notify_one();
}

void TaskPool::work(std::stop_token stop) {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_lock);
            // With a stop requested the wait still returns the predicate, so a worker keeps taking
            // tasks until the queue is empty and only then exits.
            if (!m_wake.wait(lock, stop, [this] { return !m_queue.empty(); })) {
                return;
            }
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Run outside the lock so spawn and the other workers are not held up.
        task();
    }
}

} // namespace velmora::runtime

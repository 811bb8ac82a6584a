#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora::runtime {

// A fixed set of worker threads sharing one queue; the workers start with the first task, so a
// run that never spawns pays nothing. Any thread.
class TaskPool {
public:
    explicit TaskPool(std::size_t worker_count);
    ~TaskPool();
    TaskPool(TaskPool const&) = delete;
    TaskPool& operator=(TaskPool const&) = delete;

    void spawn(std::function<void()> task);

private:
    void work(std::stop_token stop);

    std::size_t m_worker_count;
    std::mutex m_lock;
    std::condition_variable_any m_wake;
    std::deque<std::function<void()>> m_queue;
    std::vector<std::jthread> m_workers;
};

} // namespace velmora::runtime

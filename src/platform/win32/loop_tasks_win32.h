#pragma once

#include "platform/error.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include <windows.h>

namespace velmora::platform {

// Tasks handed to the loop thread from any thread through a message-only window of its own, for
// objects that must be touched on that thread only. Once closed, it takes no more tasks and drops
// those still queued.
class LoopTasks final : public std::enable_shared_from_this<LoopTasks> {
public:
    // Loop thread.
    [[nodiscard]] static Result<std::shared_ptr<LoopTasks>> create();
    ~LoopTasks();
    LoopTasks(LoopTasks const&) = delete;
    LoopTasks& operator=(LoopTasks const&) = delete;

    // Runs the task at once on the loop thread and queues it from any other. False when closed:
    // the task is then destroyed on the calling thread. Any thread.
    bool run_on_loop(std::function<void()> task);
    // Loop thread.
    void close();
    // Any thread.
    bool on_loop_thread() const { return GetCurrentThreadId() == m_thread; }

private:
    LoopTasks() = default;
    void drain();
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    DWORD const m_thread = GetCurrentThreadId();
    HWND m_window = nullptr;
    std::mutex m_lock;
    std::deque<std::function<void()>> m_queue;
    bool m_woken = false;
    bool m_closed = false;
};

// Deletes an object on the loop thread wherever its last owner lets go of it.
template <typename T>
std::shared_ptr<T> owned_on_loop(std::unique_ptr<T> object, std::shared_ptr<LoopTasks> tasks) {
    return std::shared_ptr<T>(object.release(), [tasks = std::move(tasks)](T* held) {
        if (!tasks->run_on_loop([held] { delete held; })) {
            delete held;
        }
    });
}

} // namespace velmora::platform

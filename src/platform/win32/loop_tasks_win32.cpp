#include "platform/win32/loop_tasks_win32.h"

#include "platform/win32/window_class.h"

#include <utility>

namespace velmora::platform {
namespace {

constexpr wchar_t CLASS_NAME[] = L"VelmoraLoopTasks";
constexpr UINT WAKE_MESSAGE = WM_APP + 3;

} // namespace

Result<std::shared_ptr<LoopTasks>> LoopTasks::create() {
    if (auto registered = register_window_class(CLASS_NAME, procedure); !registered) {
        return std::unexpected(registered.error());
    }
    std::shared_ptr<LoopTasks> tasks(new LoopTasks());
    tasks->m_window = CreateWindowExW(0, CLASS_NAME, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      GetModuleHandleW(nullptr), tasks.get());
    if (!tasks->m_window) {
        return failure_with_last_error("failed to create the web view's message window");
    }
    return tasks;
}

LoopTasks::~LoopTasks() {
    if (m_window && on_loop_thread()) {
        DestroyWindow(m_window);
    }
}

bool LoopTasks::run_on_loop(std::function<void()> task) {
    if (on_loop_thread()) {
        if (m_closed) {
            return false;
        }
        task();
        return true;
    }
    std::scoped_lock lock(m_lock);
    if (m_closed) {
        return false;
    }
    m_queue.push_back(std::move(task));
    // One wake message at a time is outstanding, so a flood cannot fill the thread's queue.
    if (!m_woken) {
        m_woken = PostMessageW(m_window, WAKE_MESSAGE, 0, 0) != 0;
    }
    return true;
}

void LoopTasks::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::scoped_lock lock(m_lock);
        m_closed = true;
        dropped.swap(m_queue);
    }
    // Destroyed outside the lock: a dropped task may hand something back to this queue.
    dropped.clear();
    DestroyWindow(std::exchange(m_window, nullptr));
}

void LoopTasks::drain() {
    // A task may let go of the last owner of this queue.
    auto const keep = shared_from_this();
    std::deque<std::function<void()>> batch;
    {
        std::scoped_lock lock(m_lock);
        batch.swap(m_queue);
        m_woken = false;
    }
    for (auto& task : batch) {
        if (m_closed) {
            return;
        }
        task();
    }
}

LRESULT CALLBACK LoopTasks::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = window_owner<LoopTasks>(window, message, lparam);
    if (self && message == WAKE_MESSAGE) {
        self->drain();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace velmora::platform

#include "platform/event_loop.h"

#include "platform/win32/window_class.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace velmora::platform {
namespace {

constexpr wchar_t CLASS_NAME[] = L"VelmoraEventLoop";
// Posted to the loop's message window when its queue has tasks.
constexpr UINT WAKE_MESSAGE = WM_APP + 1;

// The thread's message loop with a message-only window that other threads wake through
// PostMessageW. One wake message at a time is outstanding, so a busy queue cannot fill the
// thread's message queue.
class Win32EventLoop final : public EventLoop {
public:
    static Result<std::unique_ptr<Win32EventLoop>> create() {
        if (auto registered = register_window_class(CLASS_NAME, procedure); !registered) {
            return std::unexpected(registered.error());
        }
        std::unique_ptr<Win32EventLoop> loop(new Win32EventLoop());
        loop->m_window = CreateWindowExW(0, CLASS_NAME, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                         GetModuleHandleW(nullptr), loop.get());
        if (!loop->m_window) {
            return failure_with_last_error("failed to create the event loop's message window");
        }
        return loop;
    }

    ~Win32EventLoop() override {
        m_gone = true;
        DestroyWindow(m_window);
    }
    Win32EventLoop(Win32EventLoop const&) = delete;
    Win32EventLoop& operator=(Win32EventLoop const&) = delete;

    int run(std::function<void()> on_ready) override {
        {
            std::scoped_lock lock(m_lock);
            m_queue.push_front(std::move(on_ready));
        }
        wake();
        MSG message;
        while (!m_quitting) {
            // The system's quit message (0; -1 cannot happen without a window filter) ends the
            // loop like an exit with 0.
            if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
                m_exit_code = 0;
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        m_gone = true;
        return m_exit_code;
    }

    Result<void> post(std::function<void()> task) override {
        if (m_gone) {
            return make_error("the event loop is gone");
        }
        {
            std::scoped_lock lock(m_lock);
            m_queue.push_back(std::move(task));
        }
        wake();
        return {};
    }

    Result<void> request_exit(int code) override {
        return post([this, code] {
            m_exit_code = code;
            m_quitting = true;
        });
    }

    bool is_loop_thread() const override { return GetCurrentThreadId() == m_thread; }

private:
    Win32EventLoop() = default;

    void wake() {
        std::scoped_lock lock(m_lock);
        if (!m_woken && !m_queue.empty()) {
            m_woken = PostMessageW(m_window, WAKE_MESSAGE, 0, 0) != 0;
        }
    }

    void drain() {
        std::deque<std::function<void()>> batch;
        {
            std::scoped_lock lock(m_lock);
            batch.swap(m_queue);
            m_woken = false;
        }
        for (auto& task : batch) {
            if (m_quitting) {
                break;
            }
            task();
        }
        wake();
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        auto* self = window_owner<Win32EventLoop>(window, message, lparam);
        if (self && message == WAKE_MESSAGE) {
            self->drain();
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    DWORD m_thread = GetCurrentThreadId();
    HWND m_window = nullptr;
    std::mutex m_lock;
    std::deque<std::function<void()>> m_queue;
    bool m_woken = false;
    bool m_quitting = false;
    int m_exit_code = 0;
    std::atomic<bool> m_gone = false;
};

} // namespace

Result<std::unique_ptr<EventLoop>> create_event_loop() {
    // Sizes are worked out in the monitor's own pixels; where the system refuses (older Windows,
    // Wine), it scales the windows itself.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    auto loop = Win32EventLoop::create();
    if (!loop) {
        return std::unexpected(loop.error());
    }
    return std::unique_ptr<EventLoop>(std::move(*loop));
}

} // namespace velmora::platform

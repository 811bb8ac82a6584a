/*
 * Implements EventLoop on a GLib main loop driven by GTK. Tasks posted from any thread go into a
 * deque guarded by a mutex. schedule adds one idle source when the queue is not empty and no
 * source is pending, and drain then runs the queued batch on the loop thread. request_exit is
 * itself a posted task, so it runs after every task queued before it, and the tasks behind it in
 * the same batch are skipped. SIGTERM, SIGINT and SIGHUP each post an exit with code 0.
 */
#include "platform/event_loop.h"

#include <atomic>
#include <csignal>
#include <deque>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <mutex>
#include <thread>

namespace velmora::platform {
namespace {

// One queue drained by one idle source, so tasks run in the order they were posted.
class GtkEventLoop final : public EventLoop {
public:
    GtkEventLoop()
        : m_thread(std::this_thread::get_id()), m_loop(g_main_loop_new(nullptr, FALSE)) {}
    ~GtkEventLoop() override { g_main_loop_unref(m_loop); }

    int run(std::function<void()> on_ready) override {
        // The session's request to end (logout, kill) ends the loop like an exit with 0.
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            g_unix_signal_add(signal, on_end_signal, this);
        }
        {
            std::scoped_lock lock(m_lock);
            // push_front puts on_ready ahead of any task posted before run, so it is the first
            // task that executes.
            m_queue.push_front(std::move(on_ready));
        }
        schedule();
        g_main_loop_run(m_loop);
        // Once the loop has returned, post and request_exit fail instead of queuing tasks that
        // would never run.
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
        schedule();
        return {};
    }

    Result<void> request_exit(int code) override {
        return post([this, code] {
            m_exit_code = code;
            m_quitting = true;
            g_main_loop_quit(m_loop);
        });
    }

    bool is_loop_thread() const override { return std::this_thread::get_id() == m_thread; }

private:
    void schedule() {
        std::scoped_lock lock(m_lock);
        if (!m_scheduled && !m_queue.empty()) {
            m_scheduled = true;
            g_idle_add_full(G_PRIORITY_DEFAULT, drain, this, nullptr);
        }
    }

    static gboolean on_end_signal(gpointer data) {
        auto* self = static_cast<GtkEventLoop*>(data);
        (void)self->request_exit(0);
        // The signal source is kept, so a repeated signal posts another exit.
        return G_SOURCE_CONTINUE;
    }

    static gboolean drain(gpointer data) {
        auto* self = static_cast<GtkEventLoop*>(data);
        std::deque<std::function<void()>> batch;
        {
            std::scoped_lock lock(self->m_lock);
            batch.swap(self->m_queue);
            // The flag is cleared before the tasks run, so a task that posts another task arms a
            // fresh idle source.
            self->m_scheduled = false;
        }
        for (auto& task : batch) {
            // Set by the exit task, so any tasks after it in this batch never run.
            if (self->m_quitting) {
                break;
            }
            task();
        }
        self->schedule();
        return G_SOURCE_REMOVE;
    }

    std::thread::id m_thread;
    GMainLoop* m_loop;
    std::mutex m_lock;
    std::deque<std::function<void()>> m_queue;
    bool m_scheduled = false;
    bool m_quitting = false;
    int m_exit_code = 0;
    std::atomic<bool> m_gone = false;
};

} // namespace

Result<std::unique_ptr<EventLoop>> create_event_loop() {
    // The process's arguments are not the toolkit's business either.
    if (!gtk_init_check(nullptr, nullptr)) {
        return make_error("failed to initialize GTK: cannot open the display");
    }
    return std::make_unique<GtkEventLoop>();
}

} // namespace velmora::platform

/*
 * Starts named POSIX threads with a chosen stack size and wraps each handle in a Thread that is
 * joined or detached once. start_thread hands a heap Start record to run on the new thread, which
 * takes ownership, names the thread and calls the body; if creation fails, the record stays with
 * start_thread's unique_ptr and is freed there.
 */
#include "platform/thread.h"

#include "platform/system.h"

#include <pthread.h>
#include <string>

namespace velmora::platform {
namespace {

Error os_error(int code) {
    return Error{os_error_debug_text(code)};
}

struct Start {
    std::string name;
    std::function<void()> body;
};

// run owns the Start record from its first line, so the name and body are freed when the body
// returns.
void* run(void* raw) {
    std::unique_ptr<Start> start(static_cast<Start*>(raw));
    // Linux limits thread names to 15 bytes.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
    start->body();
    return nullptr;
}

class PosixThread final : public Thread {
public:
    explicit PosixThread(pthread_t handle) : m_handle(handle) {}
    // A thread neither joined nor detached is detached here, so its resources are reclaimed when
    // it ends.
    ~PosixThread() override {
        if (m_joinable) {
            pthread_detach(m_handle);
        }
    }
    void join() override {
        // The flag is cleared first, so the destructor will not also detach a joined handle.
        m_joinable = false;
        pthread_join(m_handle, nullptr);
    }
    void detach() override {
        m_joinable = false;
        pthread_detach(m_handle);
    }

private:
    pthread_t m_handle;
    bool m_joinable = true;
};

} // namespace

Result<std::unique_ptr<Thread>> start_thread(std::string name, std::size_t stack_size,
                                             std::function<void()> body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Fails with EINVAL, for example, when stack_size is below the system minimum; the attributes
    // are destroyed on every path.
    if (int code = pthread_attr_setstacksize(&attributes, stack_size); code != 0) {
        pthread_attr_destroy(&attributes);
        return std::unexpected(os_error(code));
    }
    auto start = std::make_unique<Start>(Start{std::move(name), std::move(body)});
    pthread_t handle;
    int code = pthread_create(&handle, &attributes, run, start.get());
    pthread_attr_destroy(&attributes);
    if (code != 0) {
        return std::unexpected(os_error(code));
    }
    // Released only after pthread_create succeeded, because run now owns the record.
    start.release();
    return std::make_unique<PosixThread>(handle);
}

} // namespace velmora::platform

#pragma once

#include "platform/error.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace velmora::platform {

// A thread with a name and a stack reservation of its own; std::thread offers neither.
class Thread {
public:
    virtual ~Thread() = default;
    // Waits for the thread to end. Called at most once, from another thread.
    virtual void join() = 0;
    // Lets the thread run on its own; its resources go when it ends.
    virtual void detach() = 0;
};

// The error carries the system's code, kind and message. Any thread.
[[nodiscard]] Result<std::unique_ptr<Thread>> start_thread(std::string name, std::size_t stack_size,
                                                           std::function<void()> body);

} // namespace velmora::platform

#pragma once

#include "platform/error.h"

#include <functional>
#include <memory>

namespace velmora::platform {

// The desktop's event loop on the thread that created it. Windows, web views, tray icons and
// menus belong to that thread.
class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Runs the loop until an exit is requested and returns the requested code. `on_ready` is
    // called exactly once, from inside the loop, when it starts dispatching. Loop thread only.
    virtual int run(std::function<void()> on_ready) = 0;
    // Queues a task to run on the loop thread. Fails only when the loop has ended. Any thread.
    [[nodiscard]] virtual Result<void> post(std::function<void()> task) = 0;
    // Queues the end of the loop with this exit code. Fails only when the loop has ended.
    // Any thread.
    [[nodiscard]] virtual Result<void> request_exit(int code) = 0;
    // Any thread.
    virtual bool is_loop_thread() const = 0;
};

// Connects to the desktop and makes the calling thread the loop thread.
[[nodiscard]] Result<std::unique_ptr<EventLoop>> create_event_loop();

} // namespace velmora::platform

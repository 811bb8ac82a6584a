#pragma once

#include "runtime/window.h"
#include "runtime/window_event.h"

namespace velmora::shell {

// Application-wide: a close request of window "main" hides it (without cancelling). Loop thread.
void handle_window_event(runtime::Window& window, runtime::WindowEvent const& event);

// Attached to window "main": cancels its close requests, so the window and its page live on.
// Loop thread.
void prevent_main_window_close(runtime::WindowEvent const& event);

} // namespace velmora::shell

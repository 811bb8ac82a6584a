#pragma once

#include "platform/window.h"

#include <functional>
#include <variant>

namespace velmora::runtime {

class Window;

// A close request being delivered to a window's listeners; any of them may cancel it. Valid only
// during the delivery.
class CloseRequested {
public:
    explicit CloseRequested(bool& prevented) : m_prevented(&prevented) {}
    void prevent_close() const { *m_prevented = true; }

private:
    bool* m_prevented;
};

struct FocusChanged {
    bool focused = false;
};

// The window and its web view exist and the window is registered under its label.
struct Created {};
// The window is gone; its label is free again once the event has been delivered.
struct Destroyed {};
// Position and size of the inner area, in pixels.
struct Moved {
    platform::PixelPosition position;
};
struct Resized {
    platform::PixelSize size;
};
struct ScaleChanged {
    double scale = 1;
    platform::PixelSize size;
};
struct ThemeChanged {
    platform::Theme theme = platform::Theme::Light;
};

using WindowEvent = std::variant<CloseRequested, FocusChanged, Created, Destroyed, Moved, Resized,
                                 ScaleChanged, ThemeChanged>;

// Attached to one window; called with every event of that window. Loop thread.
using WindowEventListener = std::function<void(WindowEvent const&)>;
// Application-wide; called with every event of every window. Loop thread.
using WindowEventHandler = std::function<void(Window&, WindowEvent const&)>;

} // namespace velmora::runtime

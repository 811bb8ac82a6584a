#pragma once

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

using WindowEvent = std::variant<CloseRequested, FocusChanged>;

// Attached to one window; called with every event of that window. Loop thread.
using WindowEventListener = std::function<void(WindowEvent const&)>;
// Application-wide; called with every event of every window. Loop thread.
using WindowEventHandler = std::function<void(Window&, WindowEvent const&)>;

} // namespace velmora::runtime

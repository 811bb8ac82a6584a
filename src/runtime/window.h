#pragma once

#include "platform/error.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "runtime/window_event.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::runtime {

class App;

// A window of the application with its web view (which carries the window's label). Owned by
// the application's window registry; loop thread only unless a function says otherwise.
class Window final : public platform::WindowListener, public std::enable_shared_from_this<Window> {
public:
    Window(App& app, std::string label);
    ~Window() override;

    std::string const& label() const { return m_label; }
    App& app() const { return m_app; }
    bool has_web_view() const { return m_web_view != nullptr; }
    platform::Window* native() const { return m_native.get(); }
    platform::WebView* web_view() const { return m_web_view.get(); }

    void attach(std::unique_ptr<platform::Window> native);
    void attach(std::unique_ptr<platform::WebView> web_view);
    void add_listener(WindowEventListener listener);

    platform::CloseResponse on_close_requested() override;
    void on_focus_changed(platform::Focus focus) override;
    void on_moved(platform::PixelPosition position) override;
    void on_resized(platform::PixelSize size) override;
    void on_scale_changed(double scale, platform::PixelSize size) override;
    void on_theme_changed(platform::Theme theme) override;
    void on_destroyed() override;

    // To the runtime's own listener, then to the attached ones. Loop thread.
    void deliver(WindowEvent const& event);

private:
    App& m_app;
    std::string m_label;
    // The web view goes first: it lives inside the native window.
    std::unique_ptr<platform::Window> m_native;
    std::unique_ptr<platform::WebView> m_web_view;
    std::vector<WindowEventListener> m_listeners;
};

// Window operations. On the loop thread they act at once; from another thread they are queued.
// Each fails only when the event loop can no longer take requests. Any thread.

// Makes a hidden window visible again; a visible one (minimised too) stays as it is.
[[nodiscard]] Result<void> show_window(Window& window);
// Brings the window to the foreground, only when visible, not minimised and not already there.
[[nodiscard]] Result<void> focus_window(Window& window);
[[nodiscard]] Result<void> hide_window(Window& window);
// Always queued, also on the loop thread; takes effect when the loop handles it.
[[nodiscard]] Result<void> add_window_listener(Window& window, WindowEventListener listener);

} // namespace velmora::runtime

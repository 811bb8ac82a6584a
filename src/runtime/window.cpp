/*
 * Turns native window callbacks into WindowEvent values and delivers each to the application
 * first, then to the window's own listeners. A close request carries a cancel flag through
 * CloseRequested. The free functions run window operations at once on the loop thread or post them
 * there. Posted tasks hold only a weak pointer, so a window gone before the task runs is skipped.
 */
#include "runtime/window.h"

#include "runtime/application.h"

namespace velmora::runtime {

Window::Window(App& app, std::string label) : m_app(app), m_label(std::move(label)) {
}

Window::~Window() = default;

void Window::attach(std::unique_ptr<platform::Window> native) {
    m_native = std::move(native);
}

void Window::attach(std::unique_ptr<platform::WebView> web_view) {
    m_web_view = std::move(web_view);
}

void Window::add_listener(WindowEventListener listener) {
    m_listeners.push_back(std::move(listener));
}

// `prevented` lives on this frame for the whole delivery; any one listener calling prevent_close
// sets it, and that alone keeps the window.
platform::CloseResponse Window::on_close_requested() {
    bool prevented = false;
    deliver(CloseRequested{prevented});
    return prevented ? platform::CloseResponse::Keep : platform::CloseResponse::Close;
}

void Window::on_focus_changed(platform::Focus focus) {
    deliver(FocusChanged{focus == platform::Focus::Gained});
}

void Window::on_moved(platform::PixelPosition position) {
    deliver(Moved{position});
}

void Window::on_resized(platform::PixelSize size) {
    deliver(Resized{size});
}

void Window::on_scale_changed(double scale, platform::PixelSize size) {
    deliver(ScaleChanged{scale, size});
}

void Window::on_theme_changed(platform::Theme theme) {
    deliver(ThemeChanged{theme});
}

void Window::on_destroyed() {
    deliver(Destroyed{});
    // Deregistration follows the Destroyed delivery, so the label is only freed once every
    // listener has seen the event.
    m_app.forget_window(*this);
}

void Window::deliver(WindowEvent const& event) {
    // The runtime's own listener comes first, then the attached ones; a listener added meanwhile
    // sees the next event.
    m_app.deliver_window_event(*this, event);
    // Iterating a copy lets a listener add listeners without invalidating this loop.
    auto const listeners = m_listeners;
    for (auto const& listener : listeners) {
        listener(event);
    }
}

namespace {

// The operation is copied into the posted task; off the loop thread the returned Result is the one
// from post.
template <typename Operation> Result<void> on_loop(Window& window, Operation operation) {
    if (window.app().is_loop_thread()) {
        operation(window);
        return {};
    }
    return window.app().loop().post([weak = window.weak_from_this(), operation] {
        if (auto window = weak.lock()) {
            operation(*window);
        }
    });
}

} // namespace

Result<void> show_window(Window& window) {
    return on_loop(window, [](Window& window) {
        if (auto* native = window.native(); native && !native->is_visible()) {
            native->show();
        }
    });
}

Result<void> focus_window(Window& window) {
    return on_loop(window, [](Window& window) {
        auto* native = window.native();
        if (native && native->is_visible() && !native->is_minimised() && !native->is_foreground()) {
            native->focus();
        }
    });
}

Result<void> hide_window(Window& window) {
    return on_loop(window, [](Window& window) {
        if (auto* native = window.native(); native && native->is_visible()) {
            native->hide();
        }
    });
}

Result<void> add_window_listener(Window& window, WindowEventListener listener) {
    // Mutable so the listener captured here can be moved once more into the window's list.
    return window.app().loop().post(
        [weak = window.weak_from_this(), listener = std::move(listener)]() mutable {
            if (auto window = weak.lock()) {
                window->add_listener(std::move(listener));
            }
        });
}

} // namespace velmora::runtime

/*
 * Creates and drives the top-level window. create registers the class and builds the object before
 * the HWND, so the window procedure can find the object from WM_NCCREATE on; it then stores the
 * handle and the first inner rectangle. procedure reaches the owning object through GWLP_USERDATA
 * and turns close, destroy, focus, geometry, DPI, theme and minimum-size messages into listener
 * calls. The destructor and WM_DESTROY both clear that user data, so no later message reaches the
 * object.
 */
#include "platform/win32/window_win32.h"

#include "platform/win32/foreground.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/window_class.h"
#include "platform/win32/window_style.h"

#include <string_view>

namespace velmora::platform {
namespace {

constexpr wchar_t CLASS_NAME[] = L"VelmoraWindow";

} // namespace

Result<std::unique_ptr<Win32Window>> Win32Window::create(WindowOptions const& options,
                                                         WindowListener& listener) {
    if (auto registered = register_window_class(CLASS_NAME, procedure); !registered) {
        return std::unexpected(registered.error());
    }
    DWORD const style = window_style(options.decorations, options.resizable);
    // The object comes first because its pointer is the creation parameter that window_owner
    // stores at WM_NCCREATE.
    std::unique_ptr<Win32Window> window(new Win32Window(listener, style, options.min_inner_size));
    SIZE const size = outer_size(options.inner_size, style);
    int const x = options.outer ? static_cast<int>(options.outer->x) : CW_USEDEFAULT;
    int const y = options.outer ? static_cast<int>(options.outer->y) : CW_USEDEFAULT;
    HWND const handle =
        CreateWindowExW(0, CLASS_NAME, win32::to_wide(options.title).c_str(), style, x, y, size.cx,
                        size.cy, nullptr, nullptr, GetModuleHandleW(nullptr), window.get());
    // On failure the unique_ptr frees the object. Its handle was never stored, so the destructor
    // does nothing.
    if (!handle) {
        return failure_with_last_error("failed to create the window");
    }
    window->m_window = handle;
    // Seeds the baseline so that geometry reports start from the created position and size.
    window->m_reported_inner = window->inner_rect();
    return window;
}

Win32Window::~Win32Window() {
    if (m_window) {
        // Destroyed by its owner: the listener hears nothing more.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

void Win32Window::show() {
    if (m_window) {
        ShowWindow(m_window, SW_SHOW);
    }
}

void Win32Window::hide() {
    if (m_window) {
        ShowWindow(m_window, SW_HIDE);
    }
}

void Win32Window::focus() {
    if (!m_window) {
        return;
    }
    // A minimised window is restored first, so that bringing it forward also shows it.
    if (IsIconic(m_window)) {
        ShowWindow(m_window, SW_RESTORE);
    }
    request_foreground(m_window);
}

bool Win32Window::is_visible() const {
    return m_window && IsWindowVisible(m_window);
}

bool Win32Window::is_minimised() const {
    return m_window && IsIconic(m_window);
}

bool Win32Window::is_foreground() const {
    return m_window && GetForegroundWindow() == m_window;
}

void Win32Window::on_close() {
    // Closed only when the listeners let it; otherwise the request ends here.
    if (m_listener.on_close_requested() == CloseResponse::Close) {
        DestroyWindow(m_window);
    }
}

void Win32Window::on_destroyed() {
    // Cleared before the listener is told, so any message after WM_DESTROY goes to DefWindowProcW
    // and never touches this object.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    m_window = nullptr;
    m_listener.on_destroyed();
}

LRESULT CALLBACK Win32Window::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = window_owner<Win32Window>(window, message, lparam);
    // Messages before WM_NCCREATE, and messages after the user data is cleared, have no owner.
    if (!self) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    switch (message) {
    case WM_CLOSE:
        self->on_close();
        // Returning 0 keeps DefWindowProcW from destroying the window itself; on_close decides
        // instead.
        return 0;
    case WM_DESTROY:
        self->on_destroyed();
        return 0;
    case WM_ACTIVATE:
        self->m_listener.on_focus_changed(LOWORD(wparam) == WA_INACTIVE ? Focus::Lost
                                                                        : Focus::Gained);
        break; // the system still moves the keyboard focus

    case WM_WINDOWPOSCHANGED:
        self->on_geometry_changed();
        break; // the system still sends WM_MOVE and WM_SIZE
    case WM_DPICHANGED: {
        auto const inner = self->inner_rect();
        // The new DPI is in the low word; 120 gives a scale of 1.25.
        self->m_listener.on_scale_changed(LOWORD(wparam) / 96.0, {inner.width, inner.height});
        break;
    }
    case WM_SETTINGCHANGE:
        // The app theme's switch is announced under this name.
        if (lparam &&
            std::wstring_view(reinterpret_cast<wchar_t const*>(lparam)) == L"ImmersiveColorSet") {
            if (auto const theme = desktop_theme()) {
                self->m_listener.on_theme_changed(*theme);
            }
        }
        break;
    case WM_GETMINMAXINFO:
        // Without a minimum, the system's default tracking size stands.
        if (self->m_min_inner) {
            // The minimum applies to the inner area, so it is grown by the frame of this window's
            // style before it becomes the outer tracking size.
            SIZE const minimum = outer_size(*self->m_min_inner, self->m_style);
            reinterpret_cast<MINMAXINFO*>(lparam)->ptMinTrackSize = POINT{minimum.cx, minimum.cy};
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

Result<std::unique_ptr<Window>> create_window(WindowOptions const& options,
                                              WindowListener& listener) {
    auto window = Win32Window::create(options, listener);
    if (!window) {
        return std::unexpected(window.error());
    }
    // Hands callers the base-class interface.
    return std::unique_ptr<Window>(std::move(*window));
}

} // namespace velmora::platform

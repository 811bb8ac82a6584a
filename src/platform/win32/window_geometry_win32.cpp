/*
 * Reads a Win32Window's geometry and state back from the system: rectangles in screen pixels, the
 * DPI scale, attributes taken from the window styles, the title, and the desktop theme from the
 * registry. on_geometry_changed compares the current inner rectangle with the one last reported in
 * m_reported_inner and reports moves and resizes to the listener as separate calls.
 */
#include "platform/win32/text_win32.h"
#include "platform/win32/window_win32.h"

namespace velmora::platform {
namespace {

constexpr double STANDARD_DPI = 96;

// A negative extent is clamped to zero before the unsigned cast, so it never wraps to a huge width
// or height.
PixelRect pixel_rect(RECT const& rect) {
    return {rect.left, rect.top, static_cast<std::uint32_t>(std::max(0L, rect.right - rect.left)),
            static_cast<std::uint32_t>(std::max(0L, rect.bottom - rect.top))};
}

// True only when every bit in `bits` is set, not just some of them.
bool has_style(HWND window, LONG_PTR bits) {
    return (GetWindowLongPtrW(window, GWL_STYLE) & bits) == bits;
}

// Covers its whole monitor without a caption: how a full-screen window stands on Windows.
bool covers_monitor(HWND window) {
    // A captioned window never counts. The rectangles must match exactly, so a window one pixel
    // short of the monitor is not full screen.
    MONITORINFO info{};
    info.cbSize = sizeof info;
    RECT outer{};
    if (has_style(window, WS_CAPTION) || !GetWindowRect(window, &outer) ||
        !GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
        return false;
    }
    return EqualRect(&outer, &info.rcMonitor);
}

} // namespace

PixelRect Win32Window::inner_rect() const {
    RECT client{};
    if (!m_window || !GetClientRect(m_window, &client)) {
        return {};
    }
    // Client coordinates start at 0,0. Shifting them by the client origin's screen position places
    // the rectangle on the virtual screen.
    POINT origin{0, 0};
    ClientToScreen(m_window, &origin);
    OffsetRect(&client, origin.x, origin.y);
    return pixel_rect(client);
}

PixelRect Win32Window::outer_rect() const {
    RECT outer{};
    if (!m_window || !GetWindowRect(m_window, &outer)) {
        return {};
    }
    return pixel_rect(outer);
}

double Win32Window::scale_factor() const {
    UINT const dpi = m_window ? GetDpiForWindow(m_window) : 0;
    // A DPI of 0, from no window or a failed query, counts as 96, which gives 1. A DPI of 144
    // gives 1.5.
    return (dpi == 0 ? STANDARD_DPI : dpi) / STANDARD_DPI;
}

WindowAttributes Win32Window::attributes() const {
    if (!m_window) {
        return {};
    }
    auto const extended = GetWindowLongPtrW(m_window, GWL_EXSTYLE);
    return WindowAttributes{
        .decorated = has_style(m_window, WS_CAPTION),
        .resizable = has_style(m_window, WS_THICKFRAME),
        .closable = has_style(m_window, WS_SYSMENU),
        .minimizable = has_style(m_window, WS_MINIMIZEBOX),
        .maximizable = has_style(m_window, WS_MAXIMIZEBOX),
        .enabled = IsWindowEnabled(m_window) != FALSE,
        .always_on_top = (extended & WS_EX_TOPMOST) != 0,
        .maximised = IsZoomed(m_window) != FALSE,
        .fullscreen = covers_monitor(m_window),
    };
}

std::string Win32Window::title() const {
    if (!m_window) {
        return {};
    }
    // The extra unit leaves room for the terminator that GetWindowTextW writes. The resize then
    // keeps only the count it copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(m_window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(m_window, text.data(), static_cast<int>(text.size()))));
    return win32::to_utf8(text);
}

std::optional<Theme> Win32Window::theme() const {
    return desktop_theme();
}

void Win32Window::set_maximised(bool maximised) {
    if (m_window) {
        ShowWindow(m_window, maximised ? SW_MAXIMIZE : SW_RESTORE);
    }
}

void Win32Window::on_geometry_changed() {
    PixelRect const inner = inner_rect();
    // A minimised window is skipped, so its iconic position and size are never reported. An
    // unchanged rectangle is skipped too.
    if (IsIconic(m_window) || inner == m_reported_inner) {
        return;
    }
    // The baseline starts as the rectangle measured just after creation, so the first report is a
    // change from that.
    PixelRect const previous = std::exchange(m_reported_inner, inner);
    if (inner.x != previous.x || inner.y != previous.y) {
        m_listener.on_moved({inner.x, inner.y});
    }
    if (inner.width != previous.width || inner.height != previous.height) {
        m_listener.on_resized({inner.width, inner.height});
    }
}

std::optional<Theme> desktop_theme() {
    DWORD light = 0;
    DWORD size = sizeof light;
    if (RegGetValueW(
            HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // A missing value gives nothing; 0 means dark, and any other value means light.
    return light == 0 ? Theme::Dark : Theme::Light;
}

} // namespace velmora::platform

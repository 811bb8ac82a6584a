#pragma once

#include "platform/window.h"

#include <windows.h>

namespace velmora::platform {

// A top-level window. The web view back end puts its view into the client area.
class Win32Window final : public Window {
public:
    // Creates the window hidden. Loop thread.
    [[nodiscard]] static Result<std::unique_ptr<Win32Window>> create(WindowOptions const& options,
                                                                     WindowListener& listener);
    ~Win32Window() override;
    Win32Window(Win32Window const&) = delete;
    Win32Window& operator=(Win32Window const&) = delete;

    void show() override;
    void hide() override;
    void focus() override;
    bool is_visible() const override;
    bool is_minimised() const override;
    bool is_foreground() const override;
    PixelRect inner_rect() const override;
    PixelRect outer_rect() const override;
    double scale_factor() const override;
    WindowAttributes attributes() const override;
    std::string title() const override;
    std::optional<Theme> theme() const override;
    void set_maximised(bool maximised) override;

    // Null once the window is destroyed.
    HWND handle() const { return m_window; }

private:
    Win32Window(WindowListener& listener, DWORD style, std::optional<PixelSize> min_inner)
        : m_listener(listener), m_style(style), m_min_inner(min_inner) {}

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void on_close();
    void on_destroyed();
    void on_geometry_changed();

    WindowListener& m_listener;
    DWORD m_style;
    std::optional<PixelSize> m_min_inner;
    HWND m_window = nullptr;
    // The last reported inner position and size, so that only real changes are reported.
    PixelRect m_reported_inner;
};

// The desktop's app theme from the user's personalisation settings; nothing when unset.
std::optional<Theme> desktop_theme();

} // namespace velmora::platform

#pragma once

#include "platform/error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velmora::platform {

struct PixelRect {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(PixelRect const&) const = default;
};

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(Point const&) const = default;
};

struct PixelSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(PixelSize const&) const = default;
};

struct PixelPosition {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(PixelPosition const&) const = default;
};

// The primary monitor: its scale factor (DPI / 96) and its work area (without panels).
struct MonitorGeometry {
    double scale = 1;
    PixelRect work_area;
};

// What the window system adds around a decorated window's inner area, per side.
struct FrameExtents {
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(FrameExtents const&) const = default;
};

enum class Decorations { No, Yes };
enum class Resizable { No, Yes };

// Everything in pixels: the portable layer has already applied scale and centring.
struct WindowOptions {
    std::string title;
    PixelSize inner_size;
    std::optional<PixelSize> min_inner_size;
    // Top-left corner of the outer frame; the system chooses when absent.
    std::optional<PixelRect> outer;
    Decorations decorations = Decorations::Yes;
    Resizable resizable = Resizable::Yes;
};

// What a window allows and how it stands now, as the window system reports it.
struct WindowAttributes {
    bool decorated = true;
    bool resizable = true;
    bool closable = true;
    bool minimizable = true;
    bool maximizable = true;
    // Takes input; a disabled window ignores the keyboard and the pointer.
    bool enabled = true;
    bool always_on_top = false;
    bool maximised = false;
    bool fullscreen = false;
    bool operator==(WindowAttributes const&) const = default;
};

enum class Theme { Light, Dark };

enum class CloseResponse { Close, Keep };
enum class Focus { Gained, Lost };

// What a window reports, on the loop thread. The back end reports; the caller decides.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    // The system asks the window to close (close button, keyboard, window manager). The window
    // is destroyed only when the answer is Close.
    virtual CloseResponse on_close_requested() = 0;
    virtual void on_focus_changed(Focus focus) = 0;
    // The inner area's top-left corner moved on the screen; only real changes are reported.
    virtual void on_moved(PixelPosition) {}
    // The inner area took a new size; only real changes are reported.
    virtual void on_resized(PixelSize) {}
    // The window's scale factor changed; `inner_size` is the inner area's size in pixels now.
    virtual void on_scale_changed(double /*scale*/, PixelSize /*inner_size*/) {}
    // The desktop switched between a light and a dark theme.
    virtual void on_theme_changed(Theme) {}
    // The window is gone; no call reaches the listener after this one.
    virtual void on_destroyed() = 0;
};

// A top-level window. Loop thread only.
class Window {
public:
    virtual ~Window() = default;
    // Maps a hidden window again, in the size, position and state it had.
    virtual void show() = 0;
    virtual void hide() = 0;
    // Raises the window and gives it the input focus, restoring it when minimised.
    virtual void focus() = 0;
    virtual bool is_visible() const = 0;
    virtual bool is_minimised() const = 0;
    virtual bool is_foreground() const = 0;

    // The client area and the outer frame on the virtual screen, in physical pixels.
    virtual PixelRect inner_rect() const = 0;
    virtual PixelRect outer_rect() const = 0;
    // Physical pixels per logical unit on the window's monitor.
    virtual double scale_factor() const = 0;
    virtual WindowAttributes attributes() const = 0;
    virtual std::string title() const = 0;
    // The theme the window is drawn in; nothing when the desktop does not say.
    virtual std::optional<Theme> theme() const = 0;
    virtual void set_maximised(bool maximised) = 0;
};

// Loop thread only.
[[nodiscard]] Result<MonitorGeometry> primary_monitor();
FrameExtents frame_extents(Decorations decorations);

// Creates the window hidden. The listener must outlive the window. Loop thread only.
[[nodiscard]] Result<std::unique_ptr<Window>> create_window(WindowOptions const& options,
                                                            WindowListener& listener);

} // namespace velmora::platform

#pragma once

#include "platform/error.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "platform/window.h"

#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace velmora::platform {

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Pressed, Released };

struct TrayClick {
    MouseButton button;
    ButtonState state;
};
struct TrayDoubleClick {
    MouseButton button;
};
struct TrayPointerEntered {};
struct TrayPointerMoved {};
struct TrayPointerLeft {};
using TrayEventKind =
    std::variant<TrayClick, TrayDoubleClick, TrayPointerEntered, TrayPointerMoved, TrayPointerLeft>;

struct TrayEvent {
    TrayEventKind kind;
    Point position; // cursor, in physical pixels of the virtual screen
    PixelRect icon; // the icon's rectangle on the screen, in physical pixels
};

// One report per mouse action over the icon. Loop thread.
using TrayReport = std::function<void(TrayEvent const&)>;

// An icon in the notification area. Destroying it takes it out of the area. Loop thread only.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Fails when the image cannot become an icon (wrong byte count for its size).
    [[nodiscard]] virtual Result<void> set_image(RgbaImage const& image) = 0;
    virtual void set_tooltip(std::string const& text) = 0;
    // The menu must outlive the icon or be replaced first.
    virtual void set_menu(Menu* menu) = 0;
    // Pops the menu up at the cursor; nothing when there is none.
    virtual void pop_up_menu() = 0;
    // Takes the icon out of the notification area, or puts it back, keeping its settings.
    virtual void set_visible(bool visible) = 0;
};

// Loop thread only.
[[nodiscard]] Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayReport on_report);

} // namespace velmora::platform

#pragma once

#include "platform/tray.h"
#include "platform/win32/menu_win32.h"

#include <functional>
#include <optional>
#include <string>
#include <windows.h>

namespace velmora::platform {

// Where the system shows the icon of this window and id, or nothing when it cannot tell.
using IconRectLookup = std::function<std::optional<RECT>(HWND window, UINT id)>;

// Shell_NotifyIconGetRect.
std::optional<RECT> notify_icon_rect(HWND window, UINT id);

// Hands the icon's data to the notification area with NIM_ADD, NIM_MODIFY or NIM_DELETE.
using NotifyIconCall = std::function<BOOL(DWORD message, NOTIFYICONDATAW const& data)>;

// Shell_NotifyIconW.
BOOL notify_icon(DWORD message, NOTIFYICONDATAW const& data);

// A notification-area icon with a hidden top-level window of its own: it receives the icon's
// callbacks (the first callback convention: one mouse message each, never a later version) and
// the taskbar-created broadcast, which message-only windows never see. Loop thread only.
class Win32TrayIcon final : public TrayIcon {
public:
    static constexpr UINT CALLBACK_MESSAGE = WM_APP + 2;

    // Only a failure to create the hidden window is an error; the system's refusal to add the
    // icon goes unnoticed.
    [[nodiscard]] static Result<std::unique_ptr<Win32TrayIcon>>
    create(TrayReport on_report, IconRectLookup icon_rect = notify_icon_rect,
           NotifyIconCall notify = notify_icon);
    ~Win32TrayIcon() override;
    Win32TrayIcon(Win32TrayIcon const&) = delete;
    Win32TrayIcon& operator=(Win32TrayIcon const&) = delete;

    Result<void> set_image(RgbaImage const& image) override;
    void set_tooltip(std::string const& text) override;
    void set_menu(Menu* menu) override;
    void pop_up_menu() override;
    void set_visible(bool visible) override;

    HWND window() const { return m_window; }
    UINT id() const { return m_id; }

private:
    Win32TrayIcon(TrayReport on_report, IconRectLookup icon_rect, NotifyIconCall notify);

    NOTIFYICONDATAW icon_data(UINT flags) const;
    void add();
    void on_mouse_message(UINT message);
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

    TrayReport m_on_report;
    IconRectLookup m_icon_rect;
    NotifyIconCall m_notify;
    UINT m_id;
    UINT m_taskbar_created;
    HWND m_window = nullptr;
    HICON m_icon = nullptr;
    std::wstring m_tooltip;
    Win32Menu* m_menu = nullptr;
    bool m_hidden = false;
};

} // namespace velmora::platform

/*
 * Keeps one notification-area icon for each Win32TrayIcon, owned by a hidden tool window that
 * receives the icon's callback messages and the taskbar-created broadcast. Every change to image,
 * tooltip or visibility rebuilds the full NOTIFYICONDATAW from the object's state in icon_data and
 * sends it through the injected notify call, so a re-add after the notification area is rebuilt
 * restores everything. Mouse callbacks become tray events, reported with the cursor position and
 * the icon's rectangle from the injected lookup. create must come first: it registers the class,
 * makes the window and adds the icon.
 */
#include "platform/win32/tray_win32.h"

#include "platform/win32/rgba_icon.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/window_class.h"

#include <algorithm>
#include <atomic>
#include <shellapi.h>

namespace velmora::platform {
namespace {

constexpr wchar_t CLASS_NAME[] = L"VelmoraTrayIcon";

// Each icon's identity pairs it with its window and its reports.
std::atomic<UINT> g_next_id = 1;

// Maps the mouse message carried in a callback's lparam to a tray event kind; any other message
// gives nullopt and is never reported.
std::optional<TrayEventKind> report_kind(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
        return TrayClick{MouseButton::Left, ButtonState::Pressed};
    case WM_LBUTTONUP:
        return TrayClick{MouseButton::Left, ButtonState::Released};
    case WM_LBUTTONDBLCLK:
        return TrayDoubleClick{MouseButton::Left};
    case WM_RBUTTONDOWN:
        return TrayClick{MouseButton::Right, ButtonState::Pressed};
    case WM_RBUTTONUP:
        return TrayClick{MouseButton::Right, ButtonState::Released};
    case WM_RBUTTONDBLCLK:
        return TrayDoubleClick{MouseButton::Right};
    case WM_MBUTTONDOWN:
        return TrayClick{MouseButton::Middle, ButtonState::Pressed};
    case WM_MBUTTONUP:
        return TrayClick{MouseButton::Middle, ButtonState::Released};
    case WM_MBUTTONDBLCLK:
        return TrayDoubleClick{MouseButton::Middle};
    case WM_MOUSEMOVE:
        return TrayPointerMoved{};
    default:
        return std::nullopt;
    }
}

// The tooltip field holds 127 units and the terminating NUL; a pair is never split.
void copy_tooltip(std::wstring const& text, wchar_t (&field)[128]) {
    // Example: a 200-unit tooltip is cut to 127 units; if the unit at index 126 is a high
    // surrogate, its low half would fall past the cut, so only 126 units are copied. An
    // untruncated text is never shortened.
    std::size_t length = std::min<std::size_t>(text.size(), std::size(field) - 1);
    if (length > 0 && length < text.size() && text[length - 1] >= 0xD800 &&
        text[length - 1] <= 0xDBFF) {
        --length;
    }
    std::copy_n(text.data(), length, field);
    field[length] = L'\0';
}

} // namespace

// Asks the shell for the icon's screen rectangle by window and id; a failed HRESULT yields
// nullopt.
std::optional<RECT> notify_icon_rect(HWND window, UINT id) {
    NOTIFYICONIDENTIFIER identifier{};
    identifier.cbSize = sizeof identifier;
    identifier.hWnd = window;
    identifier.uID = id;
    RECT rect{};
    if (FAILED(Shell_NotifyIconGetRect(&identifier, &rect))) {
        return std::nullopt;
    }
    return rect;
}

// Copies the data because Shell_NotifyIconW takes a non-const pointer while NotifyIconCall passes
// a const reference.
BOOL notify_icon(DWORD message, NOTIFYICONDATAW const& data) {
    NOTIFYICONDATAW copy = data;
    return Shell_NotifyIconW(message, &copy);
}

// The window is made later, in create. RegisterWindowMessageW gives the same value for the same
// name in every process, or zero when it fails.
Win32TrayIcon::Win32TrayIcon(TrayReport on_report, IconRectLookup icon_rect, NotifyIconCall notify)
    : m_on_report(std::move(on_report)), m_icon_rect(std::move(icon_rect)),
      m_notify(std::move(notify)), m_id(g_next_id++),
      m_taskbar_created(RegisterWindowMessageW(L"TaskbarCreated")) {
}

Result<std::unique_ptr<Win32TrayIcon>>
Win32TrayIcon::create(TrayReport on_report, IconRectLookup icon_rect, NotifyIconCall notify) {
    // A failed class registration stops creation before any icon object is built.
    if (auto registered = register_window_class(CLASS_NAME, procedure); !registered) {
        return std::unexpected(registered.error());
    }
    std::unique_ptr<Win32TrayIcon> icon(
        new Win32TrayIcon(std::move(on_report), std::move(icon_rect), std::move(notify)));
    // The object's pointer goes in as the creation parameter, from which procedure recovers its
    // owner through window_owner. The window is never shown.
    icon->m_window = CreateWindowExW(WS_EX_TOOLWINDOW, CLASS_NAME, L"", WS_POPUP, 0, 0, 0, 0,
                                     nullptr, nullptr, GetModuleHandleW(nullptr), icon.get());
    if (!icon->m_window) {
        return failure_with_last_error("failed to create the tray icon's window");
    }
    if (icon->m_taskbar_created) {
        // A process with a higher integrity level than the shell's would not see it otherwise.
        ChangeWindowMessageFilterEx(icon->m_window, icon->m_taskbar_created, MSGFLT_ALLOW, nullptr);
    }
    // add reads m_window, so it must follow CreateWindowExW; with no image or tooltip yet, only
    // the message and state flags are sent.
    icon->add();
    return icon;
}

// The icon is deleted while its window still exists, since the shell knows it by window and id;
// the icon handle is freed last, once nothing can show it.
Win32TrayIcon::~Win32TrayIcon() {
    m_notify(NIM_DELETE, icon_data(0));
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
    if (m_icon) {
        DestroyIcon(m_icon);
    }
}

// Every field is filled from current state each time; flags decide which of them the shell
// applies, so a NIM_MODIFY with NIF_TIP alone leaves the image untouched. The mask names
// NIS_HIDDEN, so dwState is read whenever NIF_STATE is set.
NOTIFYICONDATAW Win32TrayIcon::icon_data(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = m_window;
    data.uID = m_id;
    data.uFlags = flags;
    data.uCallbackMessage = CALLBACK_MESSAGE;
    data.hIcon = m_icon;
    data.dwState = m_hidden ? NIS_HIDDEN : 0;
    data.dwStateMask = NIS_HIDDEN;
    copy_tooltip(m_tooltip, data.szTip);
    return data;
}

void Win32TrayIcon::add() {
    // Image and tooltip flags are set only when there is one, so an add before set_image or
    // set_tooltip sends neither; NIF_MESSAGE is always present so callbacks arrive.
    UINT const flags =
        NIF_MESSAGE | NIF_STATE | (m_icon ? NIF_ICON : 0) | (m_tooltip.empty() ? 0 : NIF_TIP);
    m_notify(NIM_ADD, icon_data(flags));
}

Result<void> Win32TrayIcon::set_image(RgbaImage const& image) {
    // The new icon is built before the old one is freed, so a failed conversion leaves the current
    // image and handle in place.
    auto icon = create_rgba_icon(image);
    if (!icon) {
        return std::unexpected(icon.error());
    }
    if (m_icon) {
        DestroyIcon(m_icon);
    }
    m_icon = *icon;
    m_notify(NIM_MODIFY, icon_data(NIF_ICON));
    return {};
}

void Win32TrayIcon::set_tooltip(std::string const& text) {
    // Kept wide so a later re-add sends it again; the shell gets at most 127 units of it.
    m_tooltip = win32::to_wide(text);
    m_notify(NIM_MODIFY, icon_data(NIF_TIP));
}

void Win32TrayIcon::set_menu(Menu* menu) {
    // A menu of another kind, or null, leaves no menu, and pop_up_menu then does nothing. The
    // pointer is not owned.
    m_menu = dynamic_cast<Win32Menu*>(menu);
}

void Win32TrayIcon::pop_up_menu() {
    POINT cursor;
    if (!m_menu || !GetCursorPos(&cursor)) {
        return;
    }
    // Without the foreground the menu would stay open when the user clicks elsewhere.
    SetForegroundWindow(m_window);
    // TPM_RETURNCMD with TPM_NONOTIFY makes TrackPopupMenu return the chosen item's id instead of
    // sending WM_COMMAND to the window; zero means nothing was chosen.
    UINT const flags =
        TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY;
    auto const command = static_cast<UINT>(
        TrackPopupMenu(m_menu->handle(), flags, cursor.x, cursor.y, 0, m_window, nullptr));
    // Forces the task switch without which the next pop-up would close at once.
    PostMessageW(m_window, WM_NULL, 0, 0);
    m_menu->activate(command);
}

void Win32TrayIcon::set_visible(bool visible) {
    // Only NIF_STATE is sent, so the icon is hidden or shown without re-sending image or tooltip.
    m_hidden = !visible;
    m_notify(NIM_MODIFY, icon_data(NIF_STATE));
}

// An unmapped message, an unreadable cursor or an unknown rectangle drops the event. The cursor is
// read when the message is handled. Example: a rectangle {1800,1040,1824,1064} is reported as icon
// {1800,1040,24,24}.
void Win32TrayIcon::on_mouse_message(UINT message) {
    auto const kind = report_kind(message);
    POINT cursor;
    if (!kind || !GetCursorPos(&cursor)) {
        return;
    }
    auto const rect = m_icon_rect(m_window, m_id);
    if (!rect) {
        return;
    }
    m_on_report(TrayEvent{
        .kind = *kind,
        .position = {static_cast<double>(cursor.x), static_cast<double>(cursor.y)},
        .icon = {rect->left, rect->top, static_cast<std::uint32_t>(rect->right - rect->left),
                 static_cast<std::uint32_t>(rect->bottom - rect->top)},
    });
}

// Messages arriving before the owner is known go to the default procedure. Under the first
// callback convention wparam carries the icon id and lparam the mouse message; callbacks for any
// other id fall through.
LRESULT CALLBACK Win32TrayIcon::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = window_owner<Win32TrayIcon>(window, message, lparam);
    if (!self) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (message == CALLBACK_MESSAGE && wparam == self->m_id) {
        self->on_mouse_message(static_cast<UINT>(lparam));
        return 0;
    }
    // The nonzero check keeps a failed registration, which left the id at zero, from matching the
    // WM_NULL that pop_up_menu posts.
    if (message == self->m_taskbar_created && message != 0) {
        // The notification area was made anew: the icon comes back with image and tooltip.
        self->m_notify(NIM_DELETE, self->icon_data(0));
        self->add();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Uses the shell-backed rectangle lookup and notify call and widens the result to the
// platform-neutral TrayIcon.
Result<std::unique_ptr<TrayIcon>> create_tray_icon(TrayReport on_report) {
    auto icon = Win32TrayIcon::create(std::move(on_report));
    if (!icon) {
        return std::unexpected(icon.error());
    }
    return std::unique_ptr<TrayIcon>(std::move(*icon));
}

} // namespace velmora::platform

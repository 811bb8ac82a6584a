#pragma once

#include "platform/error.h"

#include <windows.h>

namespace velmora::platform {

// Registers the window class once per process; later calls answer the same atom. Loop thread.
[[nodiscard]] Result<ATOM> register_window_class(wchar_t const* name, WNDPROC procedure);

// "<what>: " and the system's text for GetLastError().
std::unexpected<Error> failure_with_last_error(std::string what);

// The object a window procedure belongs to, stored in the window at WM_NCCREATE from the
// creation parameter.
template <typename T> T* window_owner(HWND window, UINT message, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto const* create = reinterpret_cast<CREATESTRUCTW const*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

} // namespace velmora::platform

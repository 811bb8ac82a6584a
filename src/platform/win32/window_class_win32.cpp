/*
 * Registers the process's window class at most once, answering the existing class's atom when it
 * is already there, and turns GetLastError into an Error for each failure.
 */
#include "platform/win32/window_class.h"

#include "platform/win32/error_win32.h"

namespace velmora::platform {

Result<ATOM> register_window_class(wchar_t const* name, WNDPROC procedure) {
    HINSTANCE const instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    // GetClassInfoExW answers the class atom when the class exists. An earlier registration then
    // stands, and the procedure passed in this call is not applied.
    if (ATOM const atom = static_cast<ATOM>(GetClassInfoExW(instance, name, &existing))) {
        return atom;
    }
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The system colour index plus one is how Win32 names a system colour as a class brush.
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = name;
    ATOM const atom = RegisterClassExW(&window_class);
    if (!atom) {
        return failure_with_last_error("failed to register a window class");
    }
    return atom;
}

// The system's text follows the caller's description, as in "failed to create the window: <text>".
std::unexpected<Error> failure_with_last_error(std::string what) {
    return make_error(what + ": " + win32::last_error().message);
}

} // namespace velmora::platform

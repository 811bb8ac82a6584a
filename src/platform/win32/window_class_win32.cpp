#include "platform/win32/window_class.h"

#include "platform/system.h"

namespace velmora::platform {

Result<ATOM> register_window_class(wchar_t const* name, WNDPROC procedure) {
    HINSTANCE const instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (ATOM const atom = static_cast<ATOM>(GetClassInfoExW(instance, name, &existing))) {
        return atom;
    }
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // the standard arrow
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    window_class.lpszClassName = name;
    ATOM const atom = RegisterClassExW(&window_class);
    if (!atom) {
        return last_error("failed to register a window class");
    }
    return atom;
}

std::unexpected<Error> last_error(std::string what) {
    return make_error(what + ": " + os_error_text(static_cast<int>(GetLastError())));
}

} // namespace velmora::platform

#pragma once

#include <windows.h>

namespace velmora::platform {

using ForegroundRequest = BOOL(WINAPI*)(HWND);

// Asks for the window to become the foreground window. When the system refuses, one press and
// release of the left Alt key goes out as one input batch (the system grants the foreground to
// the process that had the last input) and the request is made once more, whatever comes of it.
// Loop thread.
void request_foreground(HWND window, ForegroundRequest request = SetForegroundWindow);

} // namespace velmora::platform

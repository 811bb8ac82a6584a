#pragma once

#include <windows.h>

namespace velmora::testing {

// Dispatches the thread's messages for a while, so that posted and sent messages arrive.
inline void pump_messages(DWORD milliseconds = 50) {
    ULONGLONG const until = GetTickCount64() + milliseconds;
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount64() < until);
}

} // namespace velmora::testing

/*
 * Asks for the foreground and, when refused, sends one left Alt press and release before asking
 * once more, ignoring that second answer.
 */
#include "platform/win32/foreground.h"

#include <iterator>

namespace velmora::platform {
namespace {

constexpr WORD ALT_SCAN_CODE = 0x38;

INPUT left_alt(DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_LMENU;
    input.ki.wScan = ALT_SCAN_CODE;
    input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY | flags;
    return input;
}

} // namespace

void request_foreground(HWND window, ForegroundRequest request) {
    if (request(window)) {
        return;
    }
    // Down then up, in one batch, so Alt is never left held.
    INPUT inputs[] = {left_alt(0), left_alt(KEYEVENTF_KEYUP)};
    SendInput(static_cast<UINT>(std::size(inputs)), inputs, sizeof(INPUT));
    request(window);
}

} // namespace velmora::platform

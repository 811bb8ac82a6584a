/*
 * Tests request_foreground by passing it refusing_request in place of the call that brings a
 * window forward, and by recording the keys it synthesises through a low-level keyboard hook.
 * refusing_request records each window it is asked for and refuses while g_refusals is above zero.
 * pump_messages gives the hook's callbacks time to arrive before the globals are checked.
 */
#include "desktop_required.h"
#include "platform/win32/foreground.h"

#include "message_pump.h"

#include <gtest/gtest.h>
#include <vector>

namespace velmora::platform {
namespace {

using testing::pump_messages;

struct Key {
    DWORD virtual_key;
    DWORD scan_code;
    bool extended;
    bool released;
    bool operator==(Key const&) const = default;
};

std::vector<Key> g_keys;
std::vector<HWND> g_requests;
int g_refusals = 0;

LRESULT CALLBACK record_key(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        auto const* key = reinterpret_cast<KBDLLHOOKSTRUCT const*>(lparam);
        g_keys.push_back({key->vkCode, key->scanCode, (key->flags & LLKHF_EXTENDED) != 0,
                          (key->flags & LLKHF_UP) != 0});
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

BOOL WINAPI refusing_request(HWND window) {
    g_requests.push_back(window);
    // Post-decrement: when g_refusals is 1, the first call refuses and the second grants. When it
    // is 2, both calls refuse and 0 is left.
    return g_refusals-- > 0 ? FALSE : TRUE;
}

// Sees the synthesised keys through a low-level keyboard hook of this thread.
class ForegroundRequest : public ::testing::Test {
protected:
    void SetUp() override {
        g_keys.clear();
        g_requests.clear();
        // Thread id 0 makes the hook system-wide, but its callbacks still run on this thread. Each
        // test therefore pumps messages before reading g_keys.
        m_hook = SetWindowsHookExW(WH_KEYBOARD_LL, record_key, GetModuleHandleW(nullptr), 0);
        ASSERT_NE(m_hook, nullptr);
    }
    void TearDown() override { UnhookWindowsHookEx(m_hook); }

    HWND const m_window = reinterpret_cast<HWND>(0x1234);
    HHOOK m_hook = nullptr;
};

TEST_F(ForegroundRequest, AGrantedRequestIsMadeOnceAndSendsNoKey) {
    g_refusals = 0;
    request_foreground(m_window, refusing_request);
    pump_messages(200);
    EXPECT_EQ(g_requests, std::vector<HWND>{m_window});
    EXPECT_TRUE(g_keys.empty());
}

TEST_F(ForegroundRequest, ARefusalSendsOneLeftAltPressAndReleaseThenAsksOnceMore) {
    for (int refusals : {1, 2}) {
        SCOPED_TRACE(refusals);
        g_keys.clear();
        g_requests.clear();
        // With either count there are exactly two requests, so the second answer, granted or
        // refused, is never followed by a third.
        g_refusals = refusals; // also when the second request is refused: no third
        request_foreground(m_window, refusing_request);
        pump_messages(200);
        EXPECT_EQ(g_requests, (std::vector<HWND>{m_window, m_window}));
        std::vector<Key> const alt = {{VK_LMENU, 0x38, true, false}, {VK_LMENU, 0x38, true, true}};
        EXPECT_EQ(g_keys, alt);
    }
}

} // namespace
} // namespace velmora::platform

#pragma once

#include <gtest/gtest.h>
#include <windows.h>

namespace velmora::testing {

// Windows, tray icons, menus and dialogs need Wine's X11 driver. Without an X display Wine cannot
// make a top-level window at all, so the tests of this program are skipped with that reason
// rather than failing one by one.
class DesktopRequired final : public ::testing::Environment {
public:
    void SetUp() override {
        HWND const probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                           nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!probe) {
            GTEST_SKIP() << "Wine has no desktop here: run these tests with DISPLAY set to an X "
                            "server (Xvfb with a window manager)";
        }
        DestroyWindow(probe);
    }
};

inline ::testing::Environment* const DESKTOP_REQUIRED =
    ::testing::AddGlobalTestEnvironment(new DesktopRequired);

} // namespace velmora::testing

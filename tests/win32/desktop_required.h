#pragma once

#include <cstdlib>
#include <gtest/gtest.h>
#include <windows.h>

namespace velmora::testing {

// Windows, tray icons, menus and dialogs need Wine's X11 driver. Without an X display Wine cannot
// make a top-level window at all, so the tests of this program are skipped with that reason
// rather than failing one by one. With a display named, no window is a fault: the tests run and
// fail, so a broken desktop never passes for a missing one.
class DesktopRequired final : public ::testing::Environment {
public:
    void SetUp() override {
        HWND const probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr,
                                           nullptr, GetModuleHandleW(nullptr), nullptr);
        DWORD const error = GetLastError();
        if (probe) {
            DestroyWindow(probe);
            return;
        }
        if (char const* const display = std::getenv("DISPLAY"); display && *display) {
            ADD_FAILURE() << "Wine makes no window on the display " << display << " (error "
                          << error << ")";
            return;
        }
        GTEST_SKIP() << "Wine has no desktop here: run these tests with DISPLAY set to an X "
                        "server (Xvfb with a window manager)";
    }
};

inline ::testing::Environment* const DESKTOP_REQUIRED =
    ::testing::AddGlobalTestEnvironment(new DesktopRequired);

} // namespace velmora::testing

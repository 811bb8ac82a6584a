// Window "main" of the whole shell on a primary monitor of 144 dots per inch (150 %). Runs in a
// Wine prefix of its own whose LogPixels is 144, on a screen large enough for the window.
#include "child_process.h"
#include "desktop_required.h"

#include <gtest/gtest.h>

namespace {

using velmora::testing::Child;
using velmora::testing::wait_until;
using velmora::testing::window_of;

SIZE size_of(RECT const& rect) {
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

SIZE client_size(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    return size_of(client);
}

TEST(MainWindowAt144Dpi, IsItsLogicalSizesTimesOneAndAHalfCentredInTheWorkArea) {
    // The shell's window is read in the monitor's own pixels. Wine starts every process
    // per-monitor aware and refuses this second version with error 87.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    ASSERT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
              DPI_AWARENESS_PER_MONITOR_AWARE);
    HDC const screen = GetDC(nullptr);
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 144) << "the prefix is not at 144 DPI";
    ReleaseDC(nullptr, screen);

    auto const program =
        velmora::testing::build_folder() / "tests" / "win32" / "pellamo-seat-scripted.exe";
    Child child;
    ASSERT_TRUE(velmora::testing::start(program, child)) << program.string();
    HWND main = nullptr;
    ASSERT_TRUE(wait_until([&] {
        main = window_of(child, L"VelmoraWindow");
        return main && IsWindowVisible(main);
    })) << velmora::testing::read_all(child.error_stream);

    SIZE const inner = client_size(main);
    EXPECT_EQ(inner.cx, 1920);
    EXPECT_EQ(inner.cy, 1290);
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    RECT outer{};
    GetWindowRect(main, &outer);
    SIZE const outer_size = size_of(outer);
    EXPECT_GT(outer_size.cy, inner.cy) << "no frame around the client area";
    EXPECT_EQ(outer.left, area.left + (size_of(area).cx - outer_size.cx) / 2);
    EXPECT_EQ(outer.top, area.top + (size_of(area).cy - outer_size.cy) / 2);

    // Made as small as it goes, the window keeps the minimum size of 960 by 640, scaled too.
    SetWindowPos(main, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SIZE const smallest = client_size(main);
    EXPECT_EQ(smallest.cx, 1440);
    EXPECT_EQ(smallest.cy, 960);
}

} // namespace

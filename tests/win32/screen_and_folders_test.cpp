/*
 * Checks the Win32 screen and user-folder queries against what the system reports directly. There
 * must be exactly one primary monitor, and its work area must equal SPI_GETWORKAREA. Every work
 * area must lie inside its monitor's bounds. The cursor position must match GetCursorPos.
 * user_folder must give absolute paths, map Cache to LocalData and Data to Config, and fail for
 * Executable and Runtime.
 */
#include "desktop_required.h"
#include "platform/screen.h"
#include "platform/user_folders.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

bool contains(PixelRect const& outer, PixelRect const& inner) {
    // The right and bottom edges are exclusive. For example, an outer rect at x 0 with width 100
    // holds an inner rect at x 10 with width 90, since 10 plus 90 is at most 100.
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST(Win32Screen, MonitorsHaveOnePrimaryWhoseWorkAreaIsTheSystemsOne) {
    auto const list = monitors();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(std::ranges::count(list, true, &Monitor::primary), 1);
    RECT area{};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0));
    auto const primary = std::ranges::find(list, true, &Monitor::primary);
    // A RECT's right and bottom lie one past the area, so right minus left is the width; left 0
    // and right 1920 give 1920.
    EXPECT_EQ(primary->work_area,
              (PixelRect{area.left, area.top, static_cast<std::uint32_t>(area.right - area.left),
                         static_cast<std::uint32_t>(area.bottom - area.top)}));
    for (auto const& monitor : list) {
        EXPECT_TRUE(contains(monitor.bounds, monitor.work_area));
        EXPECT_EQ(monitor.scale, 1.0); // Wine's screen is at 96 DPI
        EXPECT_TRUE(monitor.name.has_value());
    }
}

TEST(Win32Screen, TheCursorPositionIsTheSystemsOne) {
    ASSERT_TRUE(SetCursorPos(12, 34));
    auto const position = cursor_position();
    ASSERT_TRUE(position) << position.error().message;
    POINT cursor{};
    // The expected value comes from GetCursorPos rather than from 12 and 34, since the system can
    // clamp the cursor.
    GetCursorPos(&cursor);
    EXPECT_EQ(*position,
              (PhysicalPoint{static_cast<double>(cursor.x), static_cast<double>(cursor.y)}));
}

TEST(Win32UserFolders, KnownFoldersAreAbsoluteAndFoldersWindowsLacksAreErrors) {
    for (UserFolder folder :
         {UserFolder::Home, UserFolder::LocalData, UserFolder::Config, UserFolder::Document,
          UserFolder::Desktop, UserFolder::Font, UserFolder::Temp}) {
        auto const path = user_folder(folder);
        ASSERT_TRUE(path) << static_cast<int>(folder) << ": " << path.error().message;
        EXPECT_TRUE(path->is_absolute()) << path->string();
        // has_filename is false for a path that ends in a separator.
        EXPECT_TRUE(path->has_filename()) << "no trailing separator: " << path->string();
    }
    // value() throws when either lookup is an error, which fails the test.
    EXPECT_EQ(user_folder(UserFolder::Cache).value(), user_folder(UserFolder::LocalData).value());
    EXPECT_EQ(user_folder(UserFolder::Data).value(), user_folder(UserFolder::Config).value());
    EXPECT_FALSE(user_folder(UserFolder::Executable));
    EXPECT_FALSE(user_folder(UserFolder::Runtime));
}

} // namespace
} // namespace velmora::platform

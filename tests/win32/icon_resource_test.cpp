// The default window icon read through GDI from this test program's own icon group 32512, which
// carries the same resources as the shell's executable.

#include "config/default_window_icon.h"
#include "platform/icon_resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace velmora::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a little-endian integer of size bytes, starting at offset at and taking the highest byte
// first. For example, bytes 02 01 give 0x0102. bytes.at throws on a truncated file instead of
// reading past its end.
std::uint32_t read_le(Bytes const& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
    }
    return value;
}

// The RGBA pixels of the square 32-bit BMP image in icons/icon.ico, read without the system.
Bytes rgba_from_icon_file(std::uint32_t size) {
    // The source folder is reached through Wine's Z: drive, so the ICO is read from the source
    // tree and not from the resources built into this program.
    std::ifstream file("Z:" VELMORA_SOURCE_DIR "/icons/icon.ico", std::ios::binary);
    Bytes const ico{std::istreambuf_iterator<char>(file), {}};
    // The image count is the 16-bit field at offset 4. Each 16-byte directory entry follows the
    // 6-byte header, and its first byte holds the image width.
    for (std::uint32_t i = 0; i < read_le(ico, 4, 2); ++i) {
        std::size_t const entry = 6 + 16 * static_cast<std::size_t>(i);
        // The width is a single byte, so a request for 256 pixels never matches here and ends in
        // the failure below.
        if (ico.at(entry) != size) {
            continue;
        }
        // The entry's offset field points at the bitmap header, and the header's first four bytes
        // give its own length, so the pixels start right after it. The 16-bit field at offset 14
        // of the header is the bit count, and it must be 32 for the four-byte copy below.
        std::size_t const bitmap = read_le(ico, entry + 12, 4);
        std::size_t const pixels = bitmap + read_le(ico, bitmap, 4);
        EXPECT_EQ(read_le(ico, bitmap + 14, 2), 32u);
        Bytes rgba(size * size * 4);
        // Bottom-up BGRA rows in the file; top-down RGBA in the icon.
        for (std::uint32_t row = 0; row < size; ++row) {
            for (std::uint32_t column = 0; column < size; ++column) {
                // Icon row r comes from file row size-1-r. With size 32, icon row 0 starts at
                // pixels + 31*32*4, which is pixels + 3968.
                std::size_t const from = pixels + ((size - 1 - row) * size + column) * 4;
                std::size_t const to = (row * size + column) * 4;
                rgba[to] = ico.at(from + 2);
                rgba[to + 1] = ico.at(from + 1);
                rgba[to + 2] = ico.at(from);
                rgba[to + 3] = ico.at(from + 3);
            }
        }
        return rgba;
    }
    ADD_FAILURE() << "no " << size << " pixel image in the icon file";
    return {};
}

TEST(DefaultWindowIcon, IsTheLargeIconWithItsAlphaAndRedAndBlueSwapped) {
    // The default icon is compared at the system's large-icon size, and one number picks the ICO
    // image, so that size must be square.
    int const width = GetSystemMetrics(SM_CXICON);
    int const height = GetSystemMetrics(SM_CYICON);
    ASSERT_EQ(width, height);
    auto const icon = config::load_default_window_icon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, static_cast<std::uint32_t>(width));
    EXPECT_EQ(icon->height, static_cast<std::uint32_t>(height));
    // The comparison is exact, byte by byte, so any change in how load_default_window_icon orders
    // channels or rows fails here.
    EXPECT_EQ(icon->pixels, rgba_from_icon_file(static_cast<std::uint32_t>(width)));
}

TEST(Win32IconResource, LoadsEverySizeOfTheGroupAndRefusesWhatIsNotThere) {
    auto const icons = create_icon_resource();
    auto const module = icons->own_module();
    ASSERT_TRUE(module);
    // Every size must come out of APPLICATION_ICON_ID with both a colour and a mask bitmap. Each
    // round frees both bitmaps and the icon.
    for (int const size : {16, 24, 32, 48, 64, 256}) {
        auto const icon = icons->load_icon(*module, APPLICATION_ICON_ID, size, size);
        ASSERT_TRUE(icon) << size;
        auto const info = icons->icon_info(*icon);
        ASSERT_TRUE(info && info->colour && info->mask) << size;
        auto const read = config::read_bitmap_pixels(*icons, *info->colour, size, size);
        ASSERT_TRUE(read) << size;
        EXPECT_EQ(read->size(), static_cast<std::size_t>(size * size * 4));
        icons->delete_bitmap(*info->colour);
        icons->delete_bitmap(*info->mask);
        icons->destroy_icon(*icon);
    }
    // This program is expected to have no icon with id 1, so load_icon answers empty.
    EXPECT_FALSE(icons->load_icon(*module, 1, 32, 32));
}

TEST(Win32IconResource, AScanLineReadOfNoBitmapOrIntoTooSmallABufferCopiesNothing) {
    auto const icons = create_icon_resource();
    Bytes buffer(32 * 32 * 4);
    // A zero bitmap handle copies no lines.
    auto const no_bitmap = icons->read_scan_lines(BitmapHandle{0}, 32, 32, buffer);
    EXPECT_EQ(no_bitmap.lines_copied, 0);

    auto const icon = icons->load_icon(*icons->own_module(), APPLICATION_ICON_ID, 32, 32);
    ASSERT_TRUE(icon);
    auto const info = icons->icon_info(*icon);
    ASSERT_TRUE(info && info->colour);
    // The buffer is one row short of 32 by 32. The read must then copy no line at all rather than
    // 31, and report ERROR_INVALID_PARAMETER.
    Bytes small(32 * 31 * 4);
    auto const too_small = icons->read_scan_lines(*info->colour, 32, 32, small);
    EXPECT_EQ(too_small.lines_copied, 0);
    EXPECT_EQ(too_small.last_error, static_cast<std::uint32_t>(ERROR_INVALID_PARAMETER));
    // 33 rows are asked of a 32-row bitmap. The failure message must start with the line count
    // GetDIBits reported; rfind at position 0 checks that prefix.
    auto const failed = config::read_bitmap_pixels(*icons, *info->colour, 32, 33);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message.rfind("GetDIBits copied ", 0), 0u) << failed.error().message;
    icons->delete_bitmap(*info->colour);
    icons->delete_bitmap(*info->mask);
    icons->destroy_icon(*icon);
}

} // namespace
} // namespace velmora::platform

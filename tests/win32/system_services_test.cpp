// The Windows system services: random source, data folder, folder creation, executable path,
// error texts, text conversion.

#include "platform/process.h"
#include "platform/system.h"
#include "platform/win32/error_win32.h"
#include "platform/win32/text_win32.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

namespace velmora::platform {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// Two one-mebibyte buffers; equal contents would mean the source repeats itself.
TEST(RandomBytes, FillsLargeBuffersWithDifferentBytesEachTime) {
    std::vector<std::byte> first(1 << 20);
    std::vector<std::byte> second(first.size());
    ASSERT_TRUE(random_bytes(first));
    ASSERT_TRUE(random_bytes(second));
    EXPECT_NE(first, second);
    // Every byte value turns up in a megabyte of uniform bytes.
    std::array<bool, 256> seen{};
    // With 2^20 uniform bytes each of the 256 values is expected about 4096 times, so a missing
    // value is practically impossible.
    for (std::byte const b : first) {
        seen[std::to_integer<std::size_t>(b)] = true;
    }
    EXPECT_TRUE(std::ranges::all_of(seen, [](bool s) { return s; }));
}

TEST(RandomBytes, AcceptsAnEmptyBuffer) {
    // An empty buffer must succeed rather than report an error.
    EXPECT_TRUE(random_bytes({}));
}

TEST(LocalDataFolder, IsTheUsersExistingLocalAppDataFolder) {
    auto const folder = local_data_folder();
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_TRUE(folder->is_absolute());
    EXPECT_TRUE(std::filesystem::is_directory(*folder));
    wchar_t expected[MAX_PATH];
    // On success the result is the length without the terminator, so it sizes the expected string
    // exactly; 0 means the variable is missing.
    DWORD const length = GetEnvironmentVariableW(L"LOCALAPPDATA", expected, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(folder->wstring(), std::wstring(expected, length));
}

// A fresh folder under the temporary folder, gone at the end.
class CreateFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart, and removing first clears what a crashed
        // earlier run left behind.
        m_base = std::filesystem::temp_directory_path() /
                 ("velmora-create-folder-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::remove_all(m_base);
        std::filesystem::create_directory(m_base);
    }
    void TearDown() override { std::filesystem::remove_all(m_base); }

    std::filesystem::path m_base;
};

TEST_F(CreateFolder, MakesEveryMissingParentAndTakesAFolderAlreadyThere) {
    // Three missing levels, one of them non-ASCII, check both parent creation and wide path
    // handling.
    auto const folder = m_base / L"数据" / "b" / "com.tessaly.pellamo-seat";
    ASSERT_TRUE(create_folder(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // A folder already there counts as success.
    EXPECT_TRUE(create_folder(folder));
}

TEST_F(CreateFolder, FailsWithTheSystemsOwnErrorWhereAFileStands) {
    std::filesystem::path const file = m_base / "file";
    // CREATE_NEW makes an empty file; the handle is closed at once so only the file remains.
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    // The C library's numbers read as Win32 codes gave "Bad unit. (os error 20)" here.
    auto const under_file = create_folder(file / "a" / "b");
    ASSERT_FALSE(under_file);
    EXPECT_EQ(under_file.error().message, win32::error_from_code(ERROR_PATH_NOT_FOUND).message);
    // At the file itself the system reports that it already exists.
    auto const on_file = create_folder(file);
    ASSERT_FALSE(on_file);
    EXPECT_EQ(on_file.error().message, win32::error_from_code(ERROR_ALREADY_EXISTS).message);
}

TEST(CurrentExecutablePath, NamesThisTestProgram) {
    auto const path = current_executable_path();
    ASSERT_TRUE(path) << path.error().message;
    EXPECT_THAT(*path, EndsWith("\\win32-system_services.exe"));
    EXPECT_TRUE(std::filesystem::exists(win32::to_wide(*path)));
    EXPECT_EQ(path_separator(), '\\');
    EXPECT_EQ(path_list_delimiter(), ';');
}

TEST(ErrorTexts, CarryTheSystemsMessageAndCode) {
    // Wine words its messages its own way; the shape is what holds.
    EXPECT_THAT(os_error_text(ERROR_ACCESS_DENIED), HasSubstr("(os error 5)"));
    EXPECT_THAT(os_error_debug_text(ERROR_ACCESS_DENIED),
                HasSubstr("Os { code: 5, kind: PermissionDenied, message: \""));
    EXPECT_THAT(os_error_debug_text(ERROR_FILE_NOT_FOUND), HasSubstr("kind: NotFound"));
    // 0x7FFF is a code with no kind of its own, so it falls to Uncategorized.
    EXPECT_THAT(os_error_debug_text(0x7FFF), HasSubstr("kind: Uncategorized"));
    std::string const message = win32::system_message(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(message.empty());
    EXPECT_NE(message.back(), '\n');
    // 0x80070005 as a signed 32-bit value is -2147024891; the text carries the HRESULT itself, not
    // the Win32 code 5 inside it.
    EXPECT_THAT(win32::error_from_hresult(static_cast<std::int32_t>(0x80070005)).message,
                EndsWith("(os error -2147024891)"));
}

TEST(TextConversion, ReplacesWhatTheOtherSideCannotHold) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    // Pairs that convert both ways exactly.
    for (auto const& [utf8, wide] : std::vector<Case>{
             {"", L""},
             {"Velmora坐席工作台", L"Velmora\u5750\u5e2d\u5de5\u4f5c\u53f0"},
             {"\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
         }) {
        // The empty string and a four-byte UTF-8 sequence, which becomes a surrogate pair, both
        // round-trip unchanged.
        EXPECT_EQ(win32::to_wide(utf8), wide);
        EXPECT_EQ(win32::to_utf8(wide), utf8);
    }
    // 0xFF is never valid in UTF-8 and E5 9D is a three-byte sequence cut short at the end; each
    // becomes one U+FFFD.
    EXPECT_EQ(win32::to_wide("a\xFF"
                             "b\xE5\x9D"),
              L"a\uFFFDb\uFFFD");
    // A high surrogate not followed by a low one, and a low surrogate with no high one before it,
    // each become EF BF BD, the UTF-8 of U+FFFD.
    EXPECT_EQ(win32::to_utf8(std::wstring{L'a', wchar_t(0xD800), L'b', wchar_t(0xDC00)}),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD");
    // A pair in the wrong order does not combine: each half is replaced on its own.
    EXPECT_EQ(win32::to_utf8(std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)}),
              "\xEF\xBF\xBD\xEF\xBF\xBD");
}

} // namespace
} // namespace velmora::platform

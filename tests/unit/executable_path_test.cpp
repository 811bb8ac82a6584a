/*
 * Tests current_executable_path with one test body that runs in two roles, chosen by the
 * PRINT_SWITCH environment variable. In the parent role it checks its own path, then hard-links or
 * copies its executable under a name holding bytes that are not UTF-8. It runs that file with the
 * switch set and reads the path the child prints after PREFIX. Invalid bytes must come back as
 * replacement characters, while valid UTF-8 stays.
 */
#include "platform/process.h"

#include "support/app_fixture.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

using namespace std::chrono_literals;

constexpr char PRINT_SWITCH[] = "VELMORA_PRINT_EXECUTABLE_PATH";
constexpr char PREFIX[] = "executable=";
constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";

// The test runs itself again from a file whose name is not UTF-8; that run prints its own path.
TEST(CurrentExecutablePath, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    // Child role: print the path and return, so the child does not start another copy of itself.
    if (std::getenv(PRINT_SWITCH) != nullptr) {
        auto const path = current_executable_path();
        std::printf("%s%s\n", PREFIX, path ? path->c_str() : "<failed>");
        // Flushed so the line reaches the pipe even when stdout is block-buffered.
        std::fflush(stdout);
        return;
    }
    auto const self = current_executable_path();
    ASSERT_TRUE(self);
    EXPECT_TRUE(fs::path(*self).is_absolute());
    EXPECT_TRUE(fs::equivalent(*self, "/proc/self/exe"));

    testing::TemporaryFolder folder;
    // A Latin-1 "é", a lone continuation byte and a valid "坐" between them.
    std::string const name = "seat-\xE9-\x80-坐.test";
    fs::path const copy = folder.path() / name;
    std::error_code linked;
    // A hard link can fail, for example across file systems; copying the file is the fallback.
    fs::create_hard_link(*self, copy, linked);
    if (linked) {
        fs::copy_file(*self, copy);
    }

    ::setenv(PRINT_SWITCH, "1", 1);
    // The child inherits the environment when it starts, so the switch is set only around the
    // start. The filter keeps the child to this test.
    auto child =
        testing::ChildProcess::start({copy.string(), "--gtest_filter=CurrentExecutablePath.*"});
    ::unsetenv(PRINT_SWITCH);
    ASSERT_TRUE(child);
    std::optional<std::string> printed;
    // Other gtest output comes before the prefixed line and is skipped. Each read waits at most 20
    // seconds.
    while (auto line = child->read_line(20s)) {
        if (line->starts_with(PREFIX)) {
            // sizeof PREFIX counts the terminating NUL, hence the - 1.
            printed = line->substr(sizeof PREFIX - 1);
            break;
        }
    }
    ASSERT_TRUE(printed);
    // The Latin-1 byte and the lone continuation byte each become one replacement character, while
    // the valid multibyte character is kept.
    EXPECT_EQ(*printed,
              folder.path().string() + "/seat-" + REPLACEMENT + "-" + REPLACEMENT + "-坐.test");
}

} // namespace
} // namespace velmora::platform

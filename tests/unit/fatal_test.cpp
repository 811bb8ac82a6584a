#include "config/fatal.h"

#include <gtest/gtest.h>

#include <thread>

namespace velmora::config {
namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Runs the body on a thread of its own and returns what it wrote to the error stream.
template <typename Body> std::string stderr_of_thread(Body body) {
    // Capture starts before the thread and is read only after join, so all of the thread's output
    // is included.
    CaptureStderr();
    std::thread(body).join();
    return GetCapturedStderr();
}

TEST(Fatal, WritesTheReportAndStopsTheThread) {
    CaptureStderr();
    // The location is given as file, line and column.
    EXPECT_THROW(fatal({"src\\main", 70, 14}, "boom"), FatalStop);
    EXPECT_EQ(GetCapturedStderr(), "thread 'main' failed at src\\main:70:14:\nboom\n");
}

TEST(Fatal, NamesTheReportingThread) {
    auto const named = stderr_of_thread([] {
        set_current_thread_name("app-description");
        EXPECT_THROW(fatal({"a.cpp", 1, 2}, "x"), FatalStop);
    });
    EXPECT_EQ(named, "thread 'app-description' failed at a.cpp:1:2:\nx\n");

    auto const unnamed = stderr_of_thread([] {
        EXPECT_THROW(fatal({"a.cpp", 1, 2}, "x"), FatalStop);
    });
    EXPECT_EQ(unnamed, "thread '<unnamed>' failed at a.cpp:1:2:\nx\n");
}

TEST(Fatal, ExpectConstantPassesValuesAndReportsErrors) {
    EXPECT_EQ(expect_constant(Result<int>(7)), 7);

    CaptureStderr();
    EXPECT_THROW(expect_constant(Result<int>(std::unexpected(Error{"bad text"}))), FatalStop);
    // The reported location is src\main:70:14, not this test's own file, so expect_constant
    // reports a fixed place.
    EXPECT_EQ(GetCapturedStderr(), "thread 'main' failed at src\\main:70:14:\n"
                                   "called an operation whose result was an error: bad text\n");
}

} // namespace
} // namespace velmora::config

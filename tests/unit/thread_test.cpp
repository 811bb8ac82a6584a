/*
 * Checks start_thread, which takes a name, a stack size in bytes and a body to run. The thread
 * must run under its given name and be joinable. A stack that cannot be reserved must come back as
 * an error formatted with the OS code, kind and message, without the body ever running.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <fstream>
#include <string>

#include <unistd.h>

namespace velmora::platform {
namespace {

TEST(StartThread, RunsTheBodyUnderItsNameAndJoins) {
    std::string seen_name;
    // The body reads the calling thread's name from the Linux per-thread comm entry; join below
    // makes that write visible before the check.
    auto thread = start_thread("app-description", 8 * 1024 * 1024, [&] {
        std::ifstream comm("/proc/self/task/" + std::to_string(::gettid()) + "/comm");
        std::getline(comm, seen_name);
    });
    ASSERT_TRUE(thread) << thread.error().message;
    (*thread)->join();
    // Linux keeps 15 bytes of a thread's name.
    EXPECT_EQ(seen_name, "app-description");
}

TEST(StartThread, AStackThatCannotBeReservedReportsTheErrorWithItsKindName) {
    std::atomic<bool> ran = false;
    // More than any address space holds: the system answers EAGAIN.
    auto thread = start_thread("too-large", std::size_t{1} << 62, [&] { ran = true; });
    ASSERT_FALSE(thread);
    EXPECT_EQ(thread.error().message,
              "Os { code: 11, kind: WouldBlock, message: \"Resource temporarily unavailable\" }");
    // The body never ran, because no thread was created.
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace velmora::platform

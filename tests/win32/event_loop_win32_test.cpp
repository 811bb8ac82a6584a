/*
 * Tests the platform event loop on Win32 through its interface alone. A loop from
 * create_event_loop runs a ready step, then tasks posted from any thread, until request_exit or
 * the system's quit message ends it with a code. Each test makes a fresh loop, so no test sees
 * another's ended state.
 */
#include "platform/event_loop.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <windows.h>

namespace velmora::platform {
namespace {

std::unique_ptr<EventLoop> make_loop() {
    auto loop = create_event_loop();
    EXPECT_TRUE(loop.has_value()) << loop.error().message;
    return std::move(*loop);
}

TEST(Win32EventLoop, RunsTheReadyStepFirstThenTasksFromAnyThreadInOrder) {
    auto loop = make_loop();
    std::string order;
    bool on_loop_thread = true;
    // The ready step joins the other thread before returning, so a, b, c and the exit request are
    // all queued before any task runs. The order shows that post is first in, first out.
    int const code = loop->run([&] {
        order += "ready;";
        std::thread other([&] {
            on_loop_thread = loop->is_loop_thread();
            for (char const* name : {"a;", "b;", "c;"}) {
                ASSERT_TRUE(loop->post([&order, name] { order += name; }));
            }
            ASSERT_TRUE(loop->request_exit(7));
            // Queued behind the exit: never runs.
            ASSERT_TRUE(loop->post([&order] { order += "late;"; }));
        });
        other.join();
    });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(order, "ready;a;b;c;");
    EXPECT_FALSE(on_loop_thread);
    EXPECT_TRUE(loop->is_loop_thread());
}

TEST(Win32EventLoop, TheSystemsQuitMessageEndsTheLoopWithZero) {
    auto loop = make_loop();
    // PostQuitMessage's code 42 is not passed on, so run answers 0.
    int const code = loop->run([] { PostQuitMessage(42); });
    EXPECT_EQ(code, 0);
}

TEST(Win32EventLoop, RequestsFailOnceTheLoopHasEnded) {
    auto loop = make_loop();
    ASSERT_EQ(loop->run([&] { (void)loop->request_exit(3); }), 3);
    EXPECT_FALSE(loop->post([] {}));
    EXPECT_FALSE(loop->request_exit(0));
}

TEST(Win32EventLoop, TasksPostedFromTasksRunInTheSameLoop) {
    auto loop = make_loop();
    int depth = 0;
    std::function<void()> nested = [&] {
        // Each task posts the same function again. The 100th call ends the loop with 1, and only
        // after every earlier post has run.
        if (++depth < 100) {
            (void)loop->post(nested);
        } else {
            (void)loop->request_exit(1);
        }
    };
    EXPECT_EQ(loop->run([&] { (void)loop->post(nested); }), 1);
    EXPECT_EQ(depth, 100);
}

} // namespace
} // namespace velmora::platform

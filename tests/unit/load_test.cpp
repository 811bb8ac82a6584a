// Many threads at once against the shared state a page's calls reach: nothing lost, nothing
// delivered twice, no answer changed by contention. These also run under ThreadSanitizer.

#include "bridge/channel_data_store.h"
#include "bridge/channel_delivery.h"
#include "config/names.h"
#include "config/permission/call_origin.h"
#include "config/permission/permission_catalogue.h"
#include "config/permission_authority.h"
#include "config/url.h"
#include "plugins/notification/plugin_state.h"
#include "runtime/task_pool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// Each test runs 8 threads of 1000 iterations, so 8000 operations in all.
constexpr int THREADS = 8;
constexpr int PER_THREAD = 1000;

// Starts the workers together, so they contend from the first iteration.
template <typename Work> void run_together(int threads, Work work) {
    // Workers spin on go until every thread has been created. The jthreads join when the vector is
    // destroyed, so run_together returns only after every worker has finished.
    std::atomic<bool> go = false;
    std::vector<std::jthread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            work(t);
        });
    }
    // Set only after the loop, so no worker starts before all exist.
    go = true;
}

// The data number a delivery script asks the page to fetch, or nothing when it went inline.
std::optional<std::uint32_t> fetched_number(std::string const& script) {
    // The marker is the channel id header name in quotes followed by ":" and an opening quote.
    // stoul reads the digits after it and stops at the closing quote.
    std::string const marker = std::string("\"") + names::CHANNEL_ID_HEADER + "\":\"";
    auto const at = script.find(marker);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(script.substr(at + marker.size())));
}

// A payload whose first bytes say who sent it, padded to a size around the inline limits.
runtime::SuccessBody payload(int thread, int index) {
    // index % 4 picks raw 1023, JSON 8191, raw 1024, JSON 8192. Each payload starts with the tag
    // "thread:index:", for example "3:41:".
    static constexpr std::size_t RAW_SIZES[] = {1023, 1024};
    static constexpr std::size_t JSON_SIZES[] = {8191, 8192};
    std::string const tag = std::to_string(thread) + ":" + std::to_string(index) + ":";
    if (index % 2 == 0) {
        runtime::RawBytes bytes(tag.begin(), tag.end());
        bytes.resize(RAW_SIZES[(index / 2) % 2], 'r');
        return bytes;
    }
    std::string text = "\"" + tag;
    // Resizing to one short of the size and then appending the closing quote gives exactly 8191 or
    // 8192 characters.
    text.resize(JSON_SIZES[(index / 2) % 2] - 1, 'j');
    return runtime::JsonText{text + "\""};
}

// Takes the first 32 characters, skipping the opening quote of JSON text, and cuts before the
// second colon: "3:41:jjj..." gives "3:41". The longest tag, "7:999:", fits well inside 32.
std::string tag_of(runtime::SuccessBody const& body) {
    std::string text = std::visit(
        [](auto const& value) {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, runtime::JsonText>) {
                return value.text.substr(1, 32);
            } else {
                return std::string(value.begin(), value.begin() + 32);
            }
        },
        body);
    auto const second = text.find(':', text.find(':') + 1);
    return text.substr(0, second);
}

TEST(ConcurrentChannels, EveryStoredPayloadIsFetchedExactlyOnce) {
    bridge::ChannelDataStore store;
    std::mutex lock;
    std::map<std::string, int> fetched;
    std::atomic<int> stored = 0;
    std::atomic<int> refetched = 0;

    run_together(THREADS, [&](int thread) {
        for (int index = 0; index < PER_THREAD; ++index) {
            auto body = payload(thread, index);
            auto const expected = tag_of(body);
            // The script either carries the payload inline or names a number in the store; only
            // stored payloads go on to be fetched.
            auto const number =
                fetched_number(bridge::channel_delivery_script(1, std::move(body), store));
            if (!number) {
                continue;
            }
            ++stored;
            std::map<std::string, std::string> const headers = {
                {"velmora-channel-id", std::to_string(*number)}};
            // The header name is given in lowercase, as a page would send it.
            auto const answer = bridge::fetch_channel_data(headers, store);
            ASSERT_TRUE(answer.has_value()) << "number " << *number << " lost";
            EXPECT_EQ(tag_of(*answer), expected) << "number " << *number << " reused in use";
            // A second fetch of the same number must find nothing, since the first one took it.
            if (bridge::fetch_channel_data(headers, store).has_value()) {
                ++refetched;
            }
            // fetched is a plain map shared by all threads, so it is only touched under lock.
            std::scoped_lock guard(lock);
            ++fetched[tag_of(*answer)];
        }
    });

    // Half the sizes are one byte over their limit, so half the payloads go through the store.
    EXPECT_EQ(stored.load(), THREADS * PER_THREAD / 2);
    // As many distinct tags as stored payloads, each counted once, means none were lost or mixed
    // up.
    EXPECT_EQ(static_cast<int>(fetched.size()), stored.load());
    for (auto const& [tag, count] : fetched) {
        EXPECT_EQ(count, 1) << tag;
    }
    EXPECT_EQ(refetched.load(), 0);
}

TEST(ConcurrentChannels, NumbersHeldByOthersAreNeverHandedOut) {
    bridge::ChannelDataStore store;
    std::mutex lock;
    std::set<std::uint32_t> in_use;
    std::atomic<int> clashes = 0;

    run_together(THREADS, [&](int) {
        for (int index = 0; index < PER_THREAD; ++index) {
            // Every store returns a number, which is recorded under the lock. A failed insert
            // means the number was handed out while another thread still held it.
            auto const number = store.store(runtime::JsonText{"0"});
            {
                std::scoped_lock guard(lock);
                if (!in_use.insert(number).second) {
                    ++clashes;
                }
            }
            std::scoped_lock guard(lock);
            in_use.erase(number);
            // The stored payload must still be there when its holder takes it.
            EXPECT_TRUE(store.take(number).has_value());
        }
    });

    EXPECT_EQ(clashes.load(), 0);
}

TEST(ConcurrentPermissions, ResolvingFromManyThreadsGivesTheSingleThreadedAnswers) {
    // One authority, built once, is read from all threads.
    auto built = config::build_permission_authority(config::build_permission_catalogue());
    ASSERT_TRUE(built.has_value()) << built.error().message;
    auto const& authority = **built;
    auto const remote = config::Url::parse("https://workbench.velmora.example/app");
    ASSERT_TRUE(remote.has_value());
    std::vector<std::string> const commands = {
        "plugin:window|show",      "plugin:window|close", "plugin:notification|notify",
        "plugin:autostart|enable", "plugin:unknown|x",    "plugin:event|listen"};
    // Resolves the command for window label "main" from either a local origin or the remote
    // workbench URL. Having grants counts as admitted.
    auto const admitted = [&](std::string const& command, bool local) {
        config::CallOrigin const origin = local ? config::CallOrigin{config::LocalOrigin{}}
                                                : config::CallOrigin{config::RemoteOrigin{*remote}};
        return authority.resolve_command_access(command, "main", "main", origin).grants.has_value();
    };
    // The reference answers are computed on one thread before any contention.
    std::map<std::pair<std::string, bool>, bool> expected;
    for (auto const& command : commands) {
        expected[{command, true}] = admitted(command, true);
        expected[{command, false}] = admitted(command, false);
    }
    std::atomic<int> wrong = 0;

    run_together(THREADS, [&](int thread) {
        for (int index = 0; index < PER_THREAD; ++index) {
            // Offsetting by thread makes different threads ask about different commands at the
            // same moment.
            auto const& command = commands[(thread + index) % commands.size()];
            bool const local = index % 2 == 0;
            if (admitted(command, local) != expected.at({command, local})) {
                ++wrong;
            }
        }
    });

    EXPECT_EQ(wrong.load(), 0);
    // Checks that the reference itself is meaningful: window show is admitted locally but not from
    // the remote page.
    EXPECT_TRUE(expected.at({"plugin:window|show", true}));
    EXPECT_FALSE(expected.at({"plugin:window|show", false}));
}

// Counts what reaches it; sending is what the listener lock guards.
class CountingChannel final : public runtime::Channel {
public:
    explicit CountingChannel(std::uint32_t id) : m_id(id) {}
    std::uint32_t id() const override { return m_id; }
    void send(nlohmann::json const&) override { ++m_sent; }
    void close() override {}
    int sent() const { return m_sent.load(); }

private:
    std::uint32_t m_id;
    std::atomic<int> m_sent = 0;
};

TEST(ConcurrentNotificationListeners, RegisteringRemovingAndSendingInterleaveSafely) {
    plugins::notification::NotificationPluginState state;
    auto const steady = std::make_shared<CountingChannel>(1);
    // Registered before the threads start and never removed during them, under id 1.
    state.add_listener({"actionPerformed", steady, "main"});
    constexpr int SENDERS = 2;

    run_together(THREADS, [&](int thread) {
        for (int index = 0; index < PER_THREAD; ++index) {
            // The first two threads only send; the other six add and remove their own listeners.
            if (thread < SENDERS) {
                state.send_to_listeners("actionPerformed", {{"index", index}});
                continue;
            }
            // 1000 + thread × 1000 + index is distinct for each thread and index and never equals
            // the steady id 1. Threads 2 to 7 use ids 3000 to 8999.
            auto const id = static_cast<std::uint32_t>(1000 + thread * PER_THREAD + index);
            state.add_listener({"actionPerformed", std::make_shared<CountingChannel>(id), "w"});
            EXPECT_TRUE(state.has_listener("actionPerformed"));
            state.remove_listener("actionPerformed", id);
        }
    });

    // The one listener that stayed saw every event; every other one is gone.
    EXPECT_EQ(steady->sent(), SENDERS * PER_THREAD);
    // Removing the steady listener last must leave the event with no listeners.
    state.remove_listener("actionPerformed", 1);
    EXPECT_FALSE(state.has_listener("actionPerformed"));
}

TEST(ConcurrentTaskPool, ABurstOfTasksFromManyThreadsRunsEachOnce) {
    std::atomic<int> ran = 0;
    std::mutex lock;
    std::condition_variable done;
    {
        // Four workers take the 8000 tasks spawned by 8 threads. The scope makes the pool's
        // destruction happen before the final check.
        runtime::TaskPool pool(4);
        run_together(THREADS, [&](int) {
            for (int index = 0; index < PER_THREAD; ++index) {
                pool.spawn([&] {
                    // Only the task that brings the count to 8000 notifies.
                    if (++ran == THREADS * PER_THREAD) {
                        // Taking the lock around notify keeps the notification from landing
                        // between the waiter's predicate check and its sleep.
                        std::scoped_lock guard(lock);
                        done.notify_all();
                    }
                });
            }
        });
        std::unique_lock guard(lock);
        // The predicate also covers the case where every task finished before the wait began.
        done.wait(guard, [&] { return ran.load() == THREADS * PER_THREAD; });
    }
    // Read after the pool is destroyed, so a task run twice would push the count past 8000.
    EXPECT_EQ(ran.load(), THREADS * PER_THREAD);
}

} // namespace
} // namespace velmora

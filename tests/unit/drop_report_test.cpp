/*
 * Tests DropReport, which reports dropped items through a sink at most one line a second. The
 * first drop is written at once in the singular. Drops that follow within the second are only
 * counted, and the count is written once the second is over, or when the report is destroyed.
 * Lines collects what the sink receives under a mutex, because dropped() is called from several
 * threads.
 */
#include "bridge/drop_report.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::bridge {
namespace {

// The singular phrase is used for a lone drop and the plural one with a count, as the expected
// lines show.
DroppedThing const WRONG_KEYS{"a call with a wrong invoke key", "calls with a wrong invoke key"};
constexpr char ONE[] = "bridge: a call with a wrong invoke key was dropped\n";

class Lines {
public:
    // The sink captures this, so a Lines object must outlive any DropReport that writes to it.
    DropReport::Sink sink() {
        return [this](std::string const& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        };
    }
    std::vector<std::string> get() {
        std::lock_guard lock(m_mutex);
        // Returns a copy, so a caller's snapshot cannot change under it while sender threads are
        // still appending.
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

TEST(DropReport, WritesAtMostALineASecondAndCountsWhatCameBetween) {
    Lines lines;
    DropReport report(WRONG_KEYS, lines.sink());
    report.dropped();
    EXPECT_EQ(lines.get(), std::vector<std::string>{ONE});
    // 4 senders × 250 drops = 1000 drops, all within the second after the first line, so none of
    // them is written yet.
    std::vector<std::jthread> senders;
    for (int sender = 0; sender < 4; ++sender) {
        senders.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                report.dropped();
            }
        });
    }
    // Clearing the jthreads joins them, so all 1000 drops have happened before the count is
    // checked.
    senders.clear();
    EXPECT_EQ(lines.get().size(), 1u);
    // No dropped() call comes during this wait, yet the count line appears, so the report writes
    // it by itself once the second has passed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    EXPECT_EQ(lines.get(), (std::vector<std::string>{
                               ONE, "bridge: 1000 calls with a wrong invoke key were dropped\n"}));
    // After a quiet second the next drop is reported at once again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    report.dropped();
    EXPECT_EQ(lines.get().size(), 3u);
    EXPECT_EQ(lines.get().back(), ONE);
}

TEST(DropReport, CountsDropsReportedTogether) {
    Lines lines;
    DropReport report({"a posted message", "posted messages"}, lines.sink());
    // Seven drops reported in one call make a single counted line in the plural, even as the first
    // report.
    report.dropped(7);
    EXPECT_EQ(lines.get(), std::vector<std::string>{"bridge: 7 posted messages were dropped\n"});
}

TEST(DropReport, WritesWhatIsCountedWhenItEnds) {
    Lines lines;
    {
        DropReport report(WRONG_KEYS, lines.sink());
        report.dropped();
        report.dropped();
        report.dropped();
    }
    EXPECT_EQ(lines.get(), (std::vector<std::string>{
                               ONE, "bridge: 2 calls with a wrong invoke key were dropped\n"}));
}

} // namespace
} // namespace velmora::bridge

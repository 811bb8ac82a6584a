#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace velmora::bridge {

// What a drop report names: "a call with a wrong invoke key", "calls with a wrong invoke key".
struct DroppedThing {
    std::string one;
    std::string many;
};

// Reports what the bridge drops of a page's calls on the error stream, at most one line a second:
// a page can make the shell drop calls faster than any disk takes lines. The first drop after a
// quiet second is reported at once; the drops that follow within the second are counted, and
// their count is written once the second is over. Any thread.
class DropReport {
public:
    using Sink = std::function<void(std::string const& line)>;

    explicit DropReport(DroppedThing thing);
    DropReport(DroppedThing thing, Sink sink);
    ~DropReport();

    DropReport(DropReport const&) = delete;
    DropReport& operator=(DropReport const&) = delete;

    void dropped(std::size_t count = 1);

private:
    using Clock = std::chrono::steady_clock;

    void write_counted();
    void report_later(std::stop_token stop);

    DroppedThing m_thing;
    Sink m_sink;
    std::mutex m_mutex;
    std::condition_variable_any m_counted;
    std::size_t m_unreported = 0;
    std::optional<Clock::time_point> m_last_line;
    // Started with the first drop that has to wait for its line.
    std::jthread m_reporter;
};

} // namespace velmora::bridge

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

// Reports calls dropped for a wrong invoke key on the error stream, at most one line a second: a
// page can send such calls faster than any disk takes lines. The first drop after a quiet second
// is reported at once; the drops that follow within the second are counted, and their count is
// written once the second is over. Any thread.
class WrongKeyReport {
public:
    using Sink = std::function<void(std::string const& line)>;

    WrongKeyReport();
    explicit WrongKeyReport(Sink sink);
    ~WrongKeyReport();

    WrongKeyReport(WrongKeyReport const&) = delete;
    WrongKeyReport& operator=(WrongKeyReport const&) = delete;

    void dropped();

private:
    using Clock = std::chrono::steady_clock;

    void write_counted(std::unique_lock<std::mutex>& lock);
    void report_later(std::stop_token stop);

    Sink m_sink;
    std::mutex m_mutex;
    std::condition_variable_any m_counted;
    std::size_t m_unreported = 0;
    std::optional<Clock::time_point> m_last_line;
    // Started with the first drop that has to wait for its line.
    std::jthread m_reporter;
};

} // namespace velmora::bridge

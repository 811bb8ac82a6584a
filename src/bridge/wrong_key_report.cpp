/*
 * Rate-limits the lines about calls dropped for a wrong invoke key. dropped writes at once when no
 * line has been written in the last second; otherwise it counts the drop and wakes a reporter
 * thread, started on the first such drop, which writes the count when the second ends. All shared
 * state is guarded by one mutex, and the sink is called with that mutex held, so a sink must not
 * call dropped.
 */
#include "bridge/wrong_key_report.h"

#include <cstdio>
#include <utility>

namespace velmora::bridge {
namespace {

constexpr auto LINE_INTERVAL = std::chrono::seconds(1);

void write_to_error_stream(std::string const& line) {
    std::fputs(line.c_str(), stderr);
}

std::string line_for(std::size_t count) {
    if (count == 1) {
        return "bridge: a call with a wrong invoke key was dropped\n";
    }
    return "bridge: " + std::to_string(count) + " calls with a wrong invoke key were dropped\n";
}

} // namespace

WrongKeyReport::WrongKeyReport() : WrongKeyReport(write_to_error_stream) {
}

WrongKeyReport::WrongKeyReport(Sink sink) : m_sink(std::move(sink)) {
}

WrongKeyReport::~WrongKeyReport() {
    // Stopping wakes the reporter early, so a pending count is written before the join returns.
    if (m_reporter.joinable()) {
        m_reporter.request_stop();
        m_reporter.join();
    }
}

void WrongKeyReport::dropped() {
    std::unique_lock lock(m_mutex);
    ++m_unreported;
    // Drops at 0 s, 0.2 s and 0.5 s give one line at 0 s and a line "2 calls..." at 1 s from the
    // reporter.
    if (!m_last_line || Clock::now() - *m_last_line >= LINE_INTERVAL) {
        write_counted(lock);
        return;
    }
    // The reporter only starts after a line has been written, so m_last_line is always set when it
    // reads it.
    if (!m_reporter.joinable()) {
        m_reporter = std::jthread([this](std::stop_token stop) { report_later(stop); });
    }
    m_counted.notify_one();
}

// The lock parameter is unused; requiring it means the caller must already hold the mutex.
void WrongKeyReport::write_counted(std::unique_lock<std::mutex>&) {
    // The count is reset to zero in the same step as it is reported, so no drop is counted twice.
    m_sink(line_for(std::exchange(m_unreported, 0)));
    m_last_line = Clock::now();
}

void WrongKeyReport::report_later(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    // The wait returns false only when a stop is requested while nothing is left to report, which
    // ends the loop.
    while (m_counted.wait(lock, stop, [this] { return m_unreported > 0; })) {
        // Waits out the second that the last line began; a stop writes what is counted at once.
        m_counted.wait_until(lock, stop, *m_last_line + LINE_INTERVAL, [] { return false; });
        if (m_unreported > 0) {
            write_counted(lock);
        }
    }
}

} // namespace velmora::bridge

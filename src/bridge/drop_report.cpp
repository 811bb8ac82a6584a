/*
 * Rate-limits drop lines. dropped adds to a count under the mutex and writes at once if no line
 * was written in the last second. Otherwise a reporter thread, started the first time a drop has
 * to wait, sleeps until a second after the last line and writes the gathered count.
 */
#include "bridge/drop_report.h"

#include <cstdio>
#include <utility>

namespace velmora::bridge {
namespace {

constexpr auto LINE_INTERVAL = std::chrono::seconds(1);

void write_to_error_stream(std::string const& line) {
    std::fputs(line.c_str(), stderr);
}

} // namespace

DropReport::DropReport(DroppedThing thing) : DropReport(std::move(thing), write_to_error_stream) {
}

DropReport::DropReport(DroppedThing thing, Sink sink)
    : m_thing(std::move(thing)), m_sink(std::move(sink)) {
}

// A stop request ends the reporter's waits; a count not yet written is written before the thread
// returns.
DropReport::~DropReport() {
    if (m_reporter.joinable()) {
        m_reporter.request_stop();
        m_reporter.join();
    }
}

void DropReport::dropped(std::size_t count) {
    std::unique_lock lock(m_mutex);
    m_unreported += count;
    if (!m_last_line || Clock::now() - *m_last_line >= LINE_INTERVAL) {
        write_counted();
        return;
    }
    if (!m_reporter.joinable()) {
        m_reporter = std::jthread([this](std::stop_token stop) { report_later(stop); });
    }
    m_counted.notify_one();
}

// Called with the lock held.
void DropReport::write_counted() {
    auto const count = std::exchange(m_unreported, 0);
    m_sink(count == 1
               ? "bridge: " + m_thing.one + " was dropped\n"
               : "bridge: " + std::to_string(count) + " " + m_thing.many + " were dropped\n");
    m_last_line = Clock::now();
}

void DropReport::report_later(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    // m_last_line is always set here, because the thread starts only after a drop found a line
    // less than a second old.
    while (m_counted.wait(lock, stop, [this] { return m_unreported > 0; })) {
        // Waits out the second that the last line began; a stop writes what is counted at once.
        m_counted.wait_until(lock, stop, *m_last_line + LINE_INTERVAL, [] { return false; });
        if (m_unreported > 0) {
            write_counted();
        }
    }
}

} // namespace velmora::bridge

/*
 * Writes a one-shot failure report naming the calling thread and a source position, then throws
 * FatalStop. Thread names are held per thread; a thread never named falls back to a name chosen by
 * comparing its id with the process's first thread.
 */
#include "config/fatal.h"

#include <cstdio>
#include <optional>
#include <thread>

namespace velmora::config {
namespace {

// Dynamic initialisation runs on the process's first thread, before main.
std::thread::id const FIRST_THREAD = std::this_thread::get_id();

// Each thread sees only the name it set itself.
thread_local std::optional<std::string> t_thread_name;

std::string current_thread_name() {
    if (t_thread_name) {
        return *t_thread_name;
    }
    return std::this_thread::get_id() == FIRST_THREAD ? "main" : "<unnamed>";
}

} // namespace

void set_current_thread_name(std::string name) {
    t_thread_name = std::move(name);
}

void fatal(SourcePosition position, std::string_view message) {
    std::string report = "thread '" + current_thread_name() + "' failed at ";
    report.append(position.file);
    report += ':' + std::to_string(position.line) + ':' + std::to_string(position.column) + ":\n";
    report.append(message);
    report += '\n';
    // One write followed by a flush keeps the report whole before the throw unwinds the thread.
    std::fwrite(report.data(), 1, report.size(), stderr);
    std::fflush(stderr);
    throw FatalStop{};
}

} // namespace velmora::config

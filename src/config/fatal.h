#pragma once

#include "platform/error.h"

#include <string>
#include <string_view>
#include <utility>

namespace velmora::config {

// Where a fatal report says it happened.
struct SourcePosition {
    std::string_view file;
    unsigned line = 0;
    unsigned column = 0;
};

// The one position that every fatal report of the compiled-in constants names.
inline constexpr SourcePosition CONSTANT_PARSE_POSITION{"src\\main", 70, 14};

// Thrown by fatal() once the report is written; only a thread's entry point catches it, to end
// that thread (and then the process with exit code 101). Carries nothing: the report is out.
struct FatalStop {};

// Names the calling thread in fatal reports. Threads never named report as "<unnamed>", except
// the process's first thread, which is "main". Any thread, for itself.
void set_current_thread_name(std::string name);

// Writes "thread 'NAME' failed at FILE:LINE:COLUMN:\nMESSAGE\n" to the error stream in one
// flushed write, then throws FatalStop. Any thread.
[[noreturn]] void fatal(SourcePosition position, std::string_view message);

// The value of a compiled-in constant's parse; a parse error is a fatal report.
template <typename T> T expect_constant(Result<T> result) {
    if (!result) {
        fatal(CONSTANT_PARSE_POSITION,
              "called an operation whose result was an error: " + result.error().message);
    }
    return std::move(*result);
}

} // namespace velmora::config

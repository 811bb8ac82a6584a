#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace velmora::testing {

// A helper process whose standard input and output are pipes to the test. It is ended (SIGTERM)
// and reaped when the object goes.
class ChildProcess {
public:
    // Starts the program (searched on PATH) with the arguments; nothing when it cannot start.
    static std::unique_ptr<ChildProcess> start(std::vector<std::string> arguments);
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;
    ~ChildProcess();

    // The next line of its output without the line feed; nothing at the timeout or its end.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);
    void write(std::string const& text);

private:
    ChildProcess(pid_t pid, int input, int output) : m_pid(pid), m_input(input), m_output(output) {}

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_buffer;
};

} // namespace velmora::testing

/*
 * Runs a helper program with its standard input and output wired to two pipes, then lets the test
 * write to it and read its output line by line with a timeout. start keeps only the parent's ends
 * of the pipes. read_line buffers bytes between calls, so a chunk holding several lines yields
 * them one per call.
 */
#include "support/child_process.h"

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora::testing {

std::unique_ptr<ChildProcess> ChildProcess::start(std::vector<std::string> arguments) {
    int input[2];
    int output[2];
    if (pipe(input) != 0) {
        return nullptr;
    }
    if (pipe(output) != 0) {
        close(input[0]);
        close(input[1]);
        return nullptr;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipes become its standard input and output, and the parent's ends are
    // closed there.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    int const spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends, so reading sees the end of output once the child exits.
    close(input[0]);
    close(output[1]);
    if (spawned != 0) {
        close(input[1]);
        close(output[0]);
        return nullptr;
    }
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, input[1], output[0]));
}

ChildProcess::~ChildProcess() {
    if (m_input >= 0) {
        close(m_input);
    }
    if (m_output >= 0) {
        close(m_output);
    }
    // The pipes are closed first so the child sees the end of its input. SIGTERM then ends it, and
    // waitpid reaps it so no zombie stays.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout) {
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // With the buffer holding "ab\ncd", the call returns "ab" and keeps "cd" for the next
        // call, even across a timeout.
        if (auto const end = m_buffer.find('\n'); end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd descriptor{m_output, POLLIN, 0};
        if (left.count() <= 0 || poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        auto const count = ::read(m_output, chunk, sizeof chunk);
        // Zero means the end of output. A partial line left in the buffer is then not returned.
        if (count <= 0) {
            return std::nullopt;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(count));
    }
}

void ChildProcess::write(std::string const& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        auto const count = ::write(m_input, text.data() + written, text.size() - written);
        // Stops silently on a write error, leaving the rest unsent.
        if (count <= 0) {
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}

} // namespace velmora::testing

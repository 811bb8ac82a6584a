// The end-to-end shell: the product's entry, plus a census of the state that pages leave in the
// bridge, printed to the standard output on each SIGUSR2 so that a test can compare its sizes
// across page loads.

#include "bridge/bridge_host.h"
#include "shell_main.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

void print_census(velmora::bridge::BridgeHost& bridge) {
    std::printf("census channel_store=%zu listeners=%zu\n", bridge.channels().size(),
                bridge.events().listener_count());
    std::fflush(stdout);
}

int census_pipe[2] = {-1, -1};

// Any thread may take the signal: its handler only wakes the census thread, which takes the
// bridge's locks outside any signal handler.
void wake_census(int) {
    char byte = 0;
    [[maybe_unused]] auto written = write(census_pipe[1], &byte, 1);
}

void answer_census_signals(std::shared_ptr<velmora::bridge::BridgeHost> bridge) {
    if (pipe(census_pipe) != 0) {
        std::perror("census pipe");
        return;
    }
    struct sigaction action = {};
    action.sa_handler = wake_census;
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR2, &action, nullptr);
    std::thread([bridge = std::move(bridge)] {
        char byte = 0;
        while (read(census_pipe[0], &byte, 1) == 1) {
            print_census(*bridge);
        }
    }).detach();
}

} // namespace

int main() {
    auto bridge = std::make_shared<velmora::bridge::BridgeHost>();
    answer_census_signals(bridge);
    return velmora::run_shell(std::move(bridge));
}

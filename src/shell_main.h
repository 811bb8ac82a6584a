#pragma once

#include "bridge/bridge_host.h"
#include "runtime/backend.h"

#include <memory>

namespace velmora {

// Builds the shell around this bridge on these platform services and runs it until the
// application exits; answers the process's exit code when start-up stops on a fatal report.
int run_shell(std::shared_ptr<bridge::BridgeHost> bridge,
              runtime::Backend backend = runtime::system_backend());

} // namespace velmora

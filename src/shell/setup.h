#pragma once

#include "platform/error.h"
#include "runtime/application.h"

namespace velmora::shell {

// The setup hook: builds the tray menu ("show", "quit") and the tray icon with its image,
// tooltip, menu and handlers, then attaches the close-cancelling listener to window "main".
// Returns the error of the first step that failed. A missing default window icon or window "main"
// is a fatal report. Loop thread.
[[nodiscard]] Result<void> setup_shell(runtime::App& app);

} // namespace velmora::shell

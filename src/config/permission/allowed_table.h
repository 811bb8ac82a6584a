#pragma once

#include "config/permission/label_pattern.h"
#include "config/permission/permission_table.h"
#include "platform/error.h"

namespace velmora::config {

// A newly compiled pattern for the window label "main". The text is fixed, so an error means
// the pattern compiler itself is broken.
[[nodiscard]] Result<LabelPattern> main_window_pattern();

// The capability set, resolved: 115 commands, each with one grant for local pages in window
// "main" (its own compiled "main" pattern, no web-view patterns, no scope). Start-up thread.
[[nodiscard]] Result<PermissionTable> build_allowed_table();

} // namespace velmora::config

#pragma once

#include "config/permission/call_origin.h"
#include "config/permission/label_pattern.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::config {

// One grant of one command. Copying it copies the label patterns and shares the compiled URL
// pattern of a remote origin.
struct PermissionGrant {
    GrantOrigin origin;
    std::vector<LabelPattern> window_labels;
    std::vector<LabelPattern> webview_labels;
    // Key into the command scope table; absent when the grant carries no scope.
    std::optional<std::uint64_t> scope;
};

} // namespace velmora::config

#pragma once

namespace velmora::config {

// Placeholder until the permission tables are built.
class PermissionAuthority {};

} // namespace velmora::config

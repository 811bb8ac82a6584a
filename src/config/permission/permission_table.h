#pragma once

#include "config/permission/permission_grant.h"
#include "config/permission/sorted_map.h"

#include <vector>

namespace velmora::config {

// Command name ("plugin:<plugin>|<command>") to its non-empty list of grants.
using PermissionTable = SortedMap<std::vector<PermissionGrant>>;

} // namespace velmora::config

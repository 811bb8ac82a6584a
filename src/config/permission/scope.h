#pragma once

#include "config/permission/sorted_map.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>
#include <vector>

namespace velmora::config {

// The scope values a grant refers to.
struct ScopeEntry {
    std::vector<nlohmann::json> allowed;
    std::vector<nlohmann::json> denied;
};

using CommandScopeTable = std::map<std::uint64_t, ScopeEntry>;
using GlobalScopeTable = SortedMap<ScopeEntry>;

// Scope values turned into the type a command reads them as, one object per type, filled on
// demand by commands that read scopes. Safe to use from any thread.
class ScopeCache {
public:
    bool empty() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::type_index, std::shared_ptr<void const>> m_objects;
};

// One cache for every key of the command scope table.
using ScopeCaches = std::map<std::uint64_t, ScopeCache>;

} // namespace velmora::config

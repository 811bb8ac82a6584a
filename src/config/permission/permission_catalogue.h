#pragma once

#include "config/permission/sorted_map.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::config {

enum class TargetPlatform { Linux, MacOs, Windows, Android, Ios };

// One permission: here always exactly one allowed or one denied command.
struct PermissionRecord {
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> commands_allowed;
    std::vector<std::string> commands_denied;
    std::optional<std::vector<nlohmann::json>> scope_allowed;
    std::optional<std::vector<nlohmann::json>> scope_denied;
    std::optional<std::vector<TargetPlatform>> platforms;
    // 0 means none.
    std::uint64_t version = 0;
};

// A named list of permissions; members keep their stored order. Unlike a record's, a set's
// description is always present, possibly empty.
struct PermissionSetRecord {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;
};

// The permissions one command group declares.
struct PermissionManifest {
    std::optional<PermissionSetRecord> default_set;
    SortedMap<PermissionRecord> permissions;
    SortedMap<PermissionSetRecord> named_sets;
    std::optional<nlohmann::json> scope_schema;
};

// Manifest key ("core:window", "notification", ...) to its manifest.
using PermissionCatalogue = SortedMap<PermissionManifest>;

// The twelve manifests of the core command groups and the two plugins, from constants.
// Start-up thread; never fails.
PermissionCatalogue build_permission_catalogue();

} // namespace velmora::config

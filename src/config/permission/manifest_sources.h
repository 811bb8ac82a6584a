#pragma once

#include <span>
#include <string_view>

namespace velmora::config {

// What the members of a manifest's default set name.
enum class DefaultMembers {
    // Commands of the same manifest, each standing for its "allow-" permission.
    AllowedCommands,
    // Other manifests' keys, each standing for that manifest's default set ("<key>:default").
    DefaultSetsOf,
};

// One manifest as constants: its key, its commands in byte order and its default set's members
// in the set's own order. The permissions follow from the commands by the naming rule.
struct ManifestSource {
    std::string_view key;
    std::span<std::string_view const> commands;
    DefaultMembers member_kind;
    std::span<std::string_view const> members;
};

// All twelve manifests in byte order of their keys.
std::span<ManifestSource const> manifest_sources();

} // namespace velmora::config

/*
 * Turns the constant manifest sources into the permission catalogue. Each source becomes a
 * manifest whose permissions are one "allow-" and one "deny-" record per command, keyed by
 * identifier, and whose default set lists either "allow-" identifiers or other manifests'
 * "<key>:default" names. Named sets and scope schemas stay empty.
 */
#include "config/permission/permission_catalogue.h"

#include "config/permission/manifest_sources.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::config {

namespace {

constexpr std::string_view ALLOW_PREFIX = "allow-";
constexpr std::string_view DENY_PREFIX = "deny-";
constexpr std::string_view DEFAULT_SET = "default";

// "set_focus" becomes "set-focus": every underscore, not only the first.
std::string hyphenated(std::string_view command) {
    std::string text(command);
    std::ranges::replace(text, '_', '-');
    return text;
}

std::string allow_identifier(std::string_view command) {
    return std::string(ALLOW_PREFIX) + hyphenated(command);
}

std::string deny_identifier(std::string_view command) {
    return std::string(DENY_PREFIX) + hyphenated(command);
}

// For "core" the member "core:path" becomes "core:path:default"; elsewhere "set_focus" becomes
// "allow-set-focus".
std::string member_identifier(DefaultMembers kind, std::string_view member) {
    if (kind == DefaultMembers::DefaultSetsOf) {
        return std::string(member) + ":" + std::string(DEFAULT_SET);
    }
    return allow_identifier(member);
}

// The set is named "default", its description is the empty string and members keep the source
// order.
PermissionSetRecord default_set(ManifestSource const& source) {
    PermissionSetRecord set{std::string(DEFAULT_SET), std::string(), {}};
    for (auto const member : source.members) {
        set.members.push_back(member_identifier(source.member_kind, member));
    }
    return set;
}

// One command's record: every field besides the identifier and the command lists stays absent.
PermissionRecord record_of(std::string identifier, std::vector<std::string> allowed,
                           std::vector<std::string> denied) {
    return PermissionRecord{
        .identifier = std::move(identifier),
        .description = std::nullopt,
        .commands_allowed = std::move(allowed),
        .commands_denied = std::move(denied),
        .scope_allowed = std::nullopt,
        .scope_denied = std::nullopt,
        .platforms = std::nullopt,
        .version = 0,
    };
}

// The key is copied before the record is moved, so the stored record keeps its identifier; a
// repeated identifier replaces the earlier record.
void insert_record(SortedMap<PermissionRecord>& permissions, PermissionRecord&& record) {
    std::string key = record.identifier;
    insert_or_replace(permissions, std::move(key), std::move(record));
}

// Every "allow-" record in byte order of the commands (which is also that of the identifiers),
// then every "deny-" record in the same order.
SortedMap<PermissionRecord> permissions_of(ManifestSource const& source) {
    SortedMap<PermissionRecord> permissions;
    for (auto const command : source.commands) {
        insert_record(permissions,
                      record_of(allow_identifier(command), {std::string(command)}, {}));
    }
    for (auto const command : source.commands) {
        insert_record(permissions, record_of(deny_identifier(command), {}, {std::string(command)}));
    }
    return permissions;
}

PermissionManifest manifest_of(ManifestSource const& source) {
    return PermissionManifest{
        .default_set = default_set(source),
        .permissions = permissions_of(source),
        .named_sets = {},
        .scope_schema = std::nullopt,
    };
}

} // namespace

// The source keys are all distinct, so no manifest replaces another here.
PermissionCatalogue build_permission_catalogue() {
    PermissionCatalogue catalogue;
    for (auto const& source : manifest_sources()) {
        insert_or_replace(catalogue, std::string(source.key), manifest_of(source));
    }
    return catalogue;
}

} // namespace velmora::config

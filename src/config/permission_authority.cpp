/*
 * Decides whether a bridge command may run for a given window label, web-view label and call
 * origin. The constructor takes ownership of every table and keeps the manifest only as a flag.
 * build_permission_authority supplies the allowed table from build_allowed_table and leaves the
 * denied and scope tables empty. A check goes through resolve_command_access, which takes m_mutex
 * and asks admitting_grants; that method consults the denied table before the allowed one.
 */
#include "config/permission_authority.h"

#include "config/permission/allowed_table.h"

#include <algorithm>
#include <utility>

namespace velmora::config {

namespace {

// An empty pattern list matches no label.
bool any_matches(std::vector<LabelPattern> const& patterns, std::string_view label) {
    return std::ranges::any_of(
        patterns, [label](LabelPattern const& pattern) { return pattern.matches(label); });
}

// A grant whose two pattern lists are both empty therefore never admits a call.
bool labels_match(PermissionGrant const& grant, std::string_view window_label,
                  std::string_view webview_label) {
    return any_matches(grant.webview_labels, webview_label) ||
           any_matches(grant.window_labels, window_label);
}

// Labels play no part here: an origin match on any grant listed for the command is enough to
// refuse it.
bool refused_by(PermissionTable const& denied, std::string_view command, CallOrigin const& origin) {
    auto const entry = denied.find(command);
    return entry != denied.end() &&
           std::ranges::any_of(entry->second, [&origin](PermissionGrant const& grant) {
               return origin_matches(grant.origin, origin);
           });
}

} // namespace

PermissionAuthority::PermissionAuthority(PermissionCatalogue catalogue, PermissionTable allowed,
                                         PermissionTable denied, CommandScopeTable command_scopes,
                                         GlobalScopeTable global_scopes, AppManifest app_manifest)
    : m_catalogue(std::move(catalogue)), m_allowed(std::move(allowed)), m_denied(std::move(denied)),
      m_command_scopes(std::move(command_scopes)), m_global_scopes(std::move(global_scopes)),
      m_app_manifest_flag(app_manifest == AppManifest::Declared) {
    // Only the keys are used, and each cache starts default-constructed; the global scopes use the
    // single m_global_scope_cache instead.
    for (auto const& [scope, entry] : m_command_scopes) {
        m_scope_caches.try_emplace(scope);
    }
}

CommandAccess PermissionAuthority::resolve_command_access(std::string_view command,
                                                          std::string_view window_label,
                                                          std::string_view webview_label,
                                                          CallOrigin const& origin) const {
    std::lock_guard const lock(m_mutex);
    return CommandAccess{admitting_grants(command, window_label, webview_label, origin),
                         m_app_manifest_flag};
}

std::optional<std::vector<PermissionGrant>>
PermissionAuthority::admitting_grants(std::string_view command, std::string_view window_label,
                                      std::string_view webview_label,
                                      CallOrigin const& origin) const {
    // Checking the denied table first lets a deny outweigh any allow for the same command and
    // origin.
    if (refused_by(m_denied, command, origin)) {
        return std::nullopt;
    }
    auto const entry = m_allowed.find(command);
    if (entry == m_allowed.end()) {
        return std::nullopt;
    }
    std::vector<PermissionGrant> kept;
    // Grants are copied in table order, so the result does not refer back into m_allowed.
    for (auto const& grant : entry->second) {
        if (origin_matches(grant.origin, origin) &&
            labels_match(grant, window_label, webview_label)) {
            kept.push_back(grant);
        }
    }
    // An empty list would mean the same as a refusal, so callers see either nullopt or a non-empty
    // list.
    if (kept.empty()) {
        return std::nullopt;
    }
    return kept;
}

Result<std::unique_ptr<PermissionAuthority>>
build_permission_authority(PermissionCatalogue catalogue) {
    auto allowed = build_allowed_table();
    // The only failure passed on is the allowed table's own error.
    if (!allowed) {
        return std::unexpected(std::move(allowed.error()));
    }
    return std::make_unique<PermissionAuthority>(std::move(catalogue), std::move(*allowed),
                                                 PermissionTable{}, CommandScopeTable{},
                                                 GlobalScopeTable{}, AppManifest::Absent);
}

} // namespace velmora::config

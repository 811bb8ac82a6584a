#pragma once

#include "config/permission/call_origin.h"
#include "config/permission/permission_catalogue.h"
#include "config/permission/permission_grant.h"
#include "config/permission/permission_table.h"
#include "config/permission/scope.h"
#include "platform/error.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::config {

// Whether the application declares a permission manifest of its own.
enum class AppManifest { Absent, Declared };

// What one permission check yields: copies of the admitting grants in table order (absent when
// the call is refused) and the application-manifest flag, read in the same locked step.
struct CommandAccess {
    std::optional<std::vector<PermissionGrant>> grants;
    bool app_manifest_flag;
};

// The compiled-in capability, resolved into tables, beside the permission catalogue. Built once
// on the start-up thread; afterwards only the scope caches change, so every table is readable
// from any thread without the lock.
class PermissionAuthority {
public:
    // Creates one empty scope cache for every key of the command scope table.
    PermissionAuthority(PermissionCatalogue catalogue, PermissionTable allowed,
                        PermissionTable denied, CommandScopeTable command_scopes,
                        GlobalScopeTable global_scopes, AppManifest app_manifest);
    PermissionAuthority(PermissionAuthority const&) = delete;
    PermissionAuthority& operator=(PermissionAuthority const&) = delete;

    // The check of one bridge call. Any thread; holds the authority's lock while it runs. A
    // denied entry refuses whenever one of its grants matches the origin, whatever the labels.
    // An allowed grant admits when its origin matches and one of its web-view label patterns
    // (tried first) or window label patterns matches.
    CommandAccess resolve_command_access(std::string_view command, std::string_view window_label,
                                         std::string_view webview_label,
                                         CallOrigin const& origin) const;

    PermissionCatalogue const& catalogue() const { return m_catalogue; }
    PermissionTable const& allowed_table() const { return m_allowed; }
    PermissionTable const& denied_table() const { return m_denied; }
    CommandScopeTable const& command_scopes() const { return m_command_scopes; }
    GlobalScopeTable const& global_scopes() const { return m_global_scopes; }
    ScopeCaches const& scope_caches() const { return m_scope_caches; }
    ScopeCache const& global_scope_cache() const { return m_global_scope_cache; }

private:
    std::optional<std::vector<PermissionGrant>> admitting_grants(std::string_view command,
                                                                 std::string_view window_label,
                                                                 std::string_view webview_label,
                                                                 CallOrigin const& origin) const;

    mutable std::mutex m_mutex;
    PermissionCatalogue m_catalogue;
    PermissionTable m_allowed;
    PermissionTable m_denied;
    CommandScopeTable m_command_scopes;
    GlobalScopeTable m_global_scopes;
    ScopeCaches m_scope_caches;
    ScopeCache m_global_scope_cache;
    bool m_app_manifest_flag;
};

// The shell's authority: the catalogue, the allowed table, empty denied and scope tables, no
// application manifest. Start-up thread. Fails only when the "main" label pattern does not
// compile; the caller turns that into its fatal start-up report.
[[nodiscard]] Result<std::unique_ptr<PermissionAuthority>>
build_permission_authority(PermissionCatalogue catalogue);

} // namespace velmora::config

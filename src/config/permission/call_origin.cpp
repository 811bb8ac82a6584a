/*
 * Compares a grant's origin with a call's origin by the variant alternative each holds, asking the
 * URL pattern only when both are remote.
 */
#include "config/permission/call_origin.h"

namespace velmora::config {

bool origin_matches(GrantOrigin const& grant, CallOrigin const& call) {
    if (std::holds_alternative<LocalOrigin>(grant)) {
        return std::holds_alternative<LocalOrigin>(call);
    }
    // A non-local grant can only hold RemotePattern, so the std::get below cannot throw; a local
    // call yields null and fails.
    auto const* const remote_call = std::get_if<RemoteOrigin>(&call);
    return remote_call != nullptr && std::get<RemotePattern>(grant).pattern->test(remote_call->url);
}

} // namespace velmora::config

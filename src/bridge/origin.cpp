/*
 * Compares only the scheme, host and port of a page URL with the local origin, so the path and
 * query never change the result.
 */
#include "bridge/origin.h"

namespace velmora::bridge {

OriginKind classify_origin(config::Url const& page, config::Url const& local_origin) {
    bool same = page.scheme() == local_origin.scheme() && page.host() == local_origin.host() &&
                page.port() == local_origin.port();
    return same ? OriginKind::Local : OriginKind::Remote;
}

} // namespace velmora::bridge

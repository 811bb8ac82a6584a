#pragma once

#include "config/url.h"
#include "config/url_pattern.h"

#include <memory>
#include <variant>

namespace velmora::config {

// A page served from the application's own local origin.
struct LocalOrigin {};

// A page from anywhere else, with the URL it was loaded from.
struct RemoteOrigin {
    Url url;
};

// Where a bridge call comes from; the bridge decides it, the permission tables match it.
using CallOrigin = std::variant<LocalOrigin, RemoteOrigin>;

// A grant's remote origin: pages whose URL matches the pattern. Copies share the compiled pattern.
struct RemotePattern {
    std::shared_ptr<UrlPattern const> pattern;
};

// The origin a grant admits: local pages, or remote pages matching a URL pattern.
using GrantOrigin = std::variant<LocalOrigin, RemotePattern>;

// A local grant matches local calls only; a remote grant remote calls whose URL it matches.
bool origin_matches(GrantOrigin const& grant, CallOrigin const& call);

} // namespace velmora::config

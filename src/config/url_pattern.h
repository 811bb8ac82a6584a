#pragma once

#include "config/url.h"
#include "platform/error.h"

#include <memory>
#include <string>
#include <string_view>

namespace velmora::config {

// A URL pattern (the URL Pattern standard's constructor string form), compiled once into one
// regular expression per component (protocol, username, password, hostname, port, pathname,
// search, hash). Immutable; copies of a grant share one compiled pattern.
class UrlPattern {
public:
    [[nodiscard]] static Result<std::shared_ptr<UrlPattern const>> compile(std::string_view source);

    std::string const& source() const;
    // True when every component of the URL matches.
    bool test(Url const& url) const;

    ~UrlPattern();
    UrlPattern(UrlPattern const&) = delete;
    UrlPattern& operator=(UrlPattern const&) = delete;

private:
    struct Compiled;
    explicit UrlPattern(std::unique_ptr<Compiled>);
    std::unique_ptr<Compiled> m_compiled;
};

} // namespace velmora::config

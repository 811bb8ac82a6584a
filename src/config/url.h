#pragma once

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::config {

// An absolute URL parsed and serialised as the WHATWG URL standard does (special schemes, host
// parsing with IPv4/IPv6 forms, percent-encoding sets, path normalisation). Immutable.
class Url {
public:
    [[nodiscard]] static Result<Url> parse(std::string_view text);

    // Scheme without ":" (lower case), e.g. "https".
    std::string const& scheme() const { return m_scheme; }
    std::string const& username() const { return m_username; }
    std::string const& password() const { return m_password; }
    // Serialised host ("" when the URL has none).
    std::string const& host() const { return m_host; }
    // Port when given and not the scheme's default.
    std::optional<std::uint16_t> port() const { return m_port; }
    // Serialised path, e.g. "/app" (an opaque path for non-special schemes without "/").
    std::string const& path() const { return m_path; }
    // Query and fragment without "?" / "#"; absent when the URL has none.
    std::optional<std::string> const& query() const { return m_query; }
    std::optional<std::string> const& fragment() const { return m_fragment; }
    // The whole serialised URL.
    std::string const& href() const { return m_href; }

    bool operator==(Url const& other) const { return m_href == other.m_href; }

private:
    Url() = default;

    std::string m_scheme;
    std::string m_username;
    std::string m_password;
    std::string m_host;
    std::optional<std::uint16_t> m_port;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
    std::string m_href;
};

} // namespace velmora::config

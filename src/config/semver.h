#pragma once

#include "platform/error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::config {

// A strict semantic version: MAJOR.MINOR.PATCH[-PRE][+BUILD], no leading zeros in numbers.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;
    std::vector<std::string> build_metadata;

    [[nodiscard]] static Result<SemanticVersion> parse(std::string_view text);
    bool operator==(SemanticVersion const&) const = default;
};

} // namespace velmora::config

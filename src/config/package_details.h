#pragma once

#include "config/semver.h"

#include <string>

namespace velmora::config {

struct PackageDetails {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string package_name;
};

} // namespace velmora::config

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

// This system's package details under the given product name; the compiled-in version text that
// does not parse is a fatal report. Start-up thread.
PackageDetails make_package_details(std::string name);

} // namespace velmora::config

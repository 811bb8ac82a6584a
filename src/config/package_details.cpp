/*
 * Fills the package details under the given name, with a compiled-in version whose failed parse is
 * fatal.
 */
#include "config/package_details.h"

#include "config/fatal.h"

namespace velmora::config {

PackageDetails make_package_details(std::string name) {
    PackageDetails package;
    package.name = std::move(name);
    package.version = expect_constant(SemanticVersion::parse("0.1.0"));
    package.authors = "";
    package.description = "Velmora 坐席工作台桌面壳";
    package.package_name = "pellamo-seat";
    // Returned by value once every field has been set.
    return package;
}

} // namespace velmora::config

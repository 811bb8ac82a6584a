/*
 * Returns the version text fixed at build time by VELMORA_TOOLKIT_VERSION.
 */
#include "runtime/toolkit.h"

namespace velmora::runtime {

std::string_view toolkit_version() {
    return VELMORA_TOOLKIT_VERSION;
}

} // namespace velmora::runtime

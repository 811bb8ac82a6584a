/*
 * Always reports the system toast runtime as unavailable, failing with REGDB_E_CLASSNOTREG.
 */
#include "platform/win32/toast_runtime.h"

namespace velmora::platform::win32 {

ToastResult<std::unique_ptr<ToastRuntime>> activate_system_toast_runtime() {
    return std::unexpected(REGDB_E_CLASSNOTREG);
}

} // namespace velmora::platform::win32

#pragma once

#include "platform/notifications.h"
#include "platform/win32/toast_runtime.h"

#include <memory>

namespace velmora::platform::win32 {

// The notification service over a toast runtime, activated afresh for each toast on the thread
// that shows it. Where activation fails, the toast fails with the activation's error.
std::shared_ptr<NotificationService>
create_toast_notification_service(ToastRuntimeActivation activate);

} // namespace velmora::platform::win32

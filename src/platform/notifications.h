#pragma once

#include "platform/error.h"
#include "platform/toast_document.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora::platform {

// What a shown toast reports: a click on the toast itself, a click on a button (with the
// button's "arguments" text) or a dismissal (closed by the user, hidden, timed out).
struct ToastResponse {
    enum class Kind { Click, ButtonClick, Dismissal };
    Kind kind = Kind::Dismissal;
    std::string arguments;
    bool operator==(ToastResponse const&) const = default;
};

// Called on a thread of the system's choosing, possibly more than once for one toast. The back
// end drops its copy once the toast can report nothing more.
using ToastResponseHandler = std::function<void(ToastResponse)>;

// The desktop's notification service.
class NotificationService {
public:
    virtual ~NotificationService() = default;
    // The operating system's major version number. Any thread.
    virtual std::uint32_t system_major_version() const = 0;
    // Shows the toast under the application id. The error carries the system's message; then
    // no toast is shown and the handler is never called. Any thread.
    [[nodiscard]] virtual Result<void> show(ToastDocument const& document,
                                            std::string const& app_id,
                                            ToastResponseHandler on_response) = 0;
};

// The platform's service. Any thread; the back end keeps its own state.
std::shared_ptr<NotificationService> create_notification_service();

} // namespace velmora::platform

/*
 * Shows toast notifications through an abstract toast runtime. Each show activates the runtime,
 * turns the ToastDocument's element tree into the runtime's XML document, makes a notification
 * from it, attaches click and dismissal handlers, and shows it through a notifier made for the
 * application id. Every runtime step returns an HRESULT or a ToastResult that checked turns into
 * an Error, and the first failure ends the sequence. create_notification_service binds the
 * system's runtime, while create_toast_notification_service takes any activation function. The
 * service also reports the system's major version, read through RtlGetVersion.
 */
#include "platform/win32/notifications_win32.h"

#include "platform/win32/error_win32.h"
#include "platform/win32/text_win32.h"

#include <windows.h>

namespace velmora::platform {
namespace win32 {
namespace {

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

// RtlGetVersion, unlike GetVersionExW, tells the truth to programs without a compatibility
// manifest entry.
std::uint32_t read_major_version() {
    // ntdll is loaded in every process, so no library needs loading here.
    HMODULE const ntdll = GetModuleHandleW(L"ntdll.dll");
    // Cast through a plain function pointer type, since GetProcAddress returns a differently typed
    // function pointer.
    auto const get_version =
        ntdll ? reinterpret_cast<RtlGetVersionFunction>(
                    reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // A non-zero status or a missing export reports the major version as 0.
    if (!get_version || get_version(&info) != 0) {
        return 0;
    }
    return info.dwMajorVersion;
}

// A step's failure as the system's message for its HRESULT.
Result<void> checked(HRESULT result) {
    if (FAILED(result)) {
        return std::unexpected(error_from_hresult(result));
    }
    return {};
}

// The error a ToastResult carries is an HRESULT, and the value is moved out on success.
template <typename T> Result<T> checked(ToastResult<T> result) {
    if (!result) {
        return std::unexpected(error_from_hresult(result.error()));
    }
    return std::move(*result);
}

// Creates the element, sets its attributes and its text, then builds and appends each child in
// turn: the order in which the toast's document is specified.
Result<std::unique_ptr<ToastXmlElement>> build_element(ToastXmlDocument& document,
                                                       ToastElement const& element) {
    // Names, attribute values and text are converted to UTF-16 at the runtime boundary.
    auto built = checked(document.create_element(to_wide(element.name)));
    if (!built) {
        return built;
    }
    for (auto const& [name, value] : element.attributes) {
        if (auto set = checked((*built)->set_attribute(to_wide(name), to_wide(value))); !set) {
            return std::unexpected(set.error());
        }
    }
    if (element.text) {
        if (auto set = checked((*built)->set_inner_text(to_wide(*element.text))); !set) {
            return std::unexpected(set.error());
        }
    }
    // Recursion goes as deep as the elements nest.
    for (auto const& child : element.children) {
        auto built_child = build_element(document, child);
        if (!built_child) {
            return built_child;
        }
        // A child is appended only after its whole subtree is built.
        if (auto appended = checked((*built)->append_child(**built_child)); !appended) {
            return std::unexpected(appended.error());
        }
    }
    return built;
}

Result<std::unique_ptr<ToastXmlDocument>> build_document(ToastRuntime& runtime,
                                                         ToastDocument const& document) {
    auto built = checked(runtime.create_document());
    if (!built) {
        return built;
    }
    // Each root is appended to the document itself, in the order given.
    for (auto const& root : document.roots) {
        auto element = build_element(**built, root);
        if (!element) {
            return std::unexpected(element.error());
        }
        if (auto appended = checked((*built)->append_child(**element)); !appended) {
            return std::unexpected(appended.error());
        }
    }
    return built;
}

// Both handlers report to one response handler, which goes when the runtime drops the last.
Result<void> attach_handlers(ToastNotification& notification, ToastResponseHandler on_response) {
    // Shared, so both handlers call the one response handler; it lives as long as the runtime
    // still holds either of them.
    auto const report = std::make_shared<ToastResponseHandler>(std::move(on_response));
    auto attached = checked(notification.on_activated([report](std::wstring const& arguments) {
        // Empty arguments mean the toast's body was clicked; otherwise they are a button's
        // arguments, so L"snooze" reports ButtonClick with "snooze".
        if (arguments.empty()) {
            (*report)({ToastResponse::Kind::Click, {}});
        } else {
            (*report)({ToastResponse::Kind::ButtonClick, to_utf8(arguments)});
        }
    }));
    if (!attached) {
        return attached;
    }
    return checked(notification.on_dismissed([report] {
        (*report)({ToastResponse::Kind::Dismissal, {}});
    }));
}

// Builds the document, makes the notification with its handlers and
// shows it through the notifier for the application id; the first failing step ends it.
Result<void> show_through(ToastRuntime& runtime, ToastDocument const& document,
                          std::string const& app_id, ToastResponseHandler on_response) {
    auto xml = build_document(runtime, document);
    if (!xml) {
        return std::unexpected(xml.error());
    }
    auto notification = checked(runtime.create_notification(**xml));
    if (!notification) {
        return std::unexpected(notification.error());
    }
    // Attached before the notification is shown, so a response always finds a handler.
    if (auto attached = attach_handlers(**notification, std::move(on_response)); !attached) {
        return attached;
    }
    // A new notifier is made for each notification.
    auto notifier = checked(runtime.create_notifier(to_wide(app_id)));
    if (!notifier) {
        return std::unexpected(notifier.error());
    }
    return checked((*notifier)->show(**notification));
}

class ToastNotificationService final : public NotificationService {
public:
    explicit ToastNotificationService(ToastRuntimeActivation activate)
        : m_activate(std::move(activate)) {}

    std::uint32_t system_major_version() const override { return read_major_version(); }

    [[nodiscard]] Result<void> show(ToastDocument const& document, std::string const& app_id,
                                    ToastResponseHandler on_response) override {
        // The runtime is activated afresh on every show and not kept.
        auto runtime = checked(m_activate());
        if (!runtime) {
            return std::unexpected(runtime.error());
        }
        return show_through(**runtime, document, app_id, std::move(on_response));
    }

private:
    ToastRuntimeActivation m_activate;
};

} // namespace

std::shared_ptr<NotificationService>
create_toast_notification_service(ToastRuntimeActivation activate) {
    return std::make_shared<ToastNotificationService>(std::move(activate));
}

} // namespace win32

// The service for the running system, bound to its own toast runtime.
std::shared_ptr<NotificationService> create_notification_service() {
    return win32::create_toast_notification_service(win32::activate_system_toast_runtime);
}

} // namespace velmora::platform

#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace velmora::platform::win32 {

// The toast runtime as the toast display needs it: an XML document built element by element, a
// notification made from the document with its activated and dismissed callbacks, and a notifier
// by application id that shows it. On Windows an adapter over the Windows Runtime's XmlDocument,
// ToastNotification and ToastNotificationManager stands behind it. Every step answers the
// HRESULT the runtime gave; texts are the system's UTF-16.

template <typename T> using ToastResult = std::expected<T, HRESULT>;

// An element of a document, in no tree until it is appended. The handle may go once appended:
// the tree keeps the element.
class ToastXmlElement {
public:
    virtual ~ToastXmlElement() = default;
    [[nodiscard]] virtual HRESULT set_attribute(std::wstring const& name,
                                                std::wstring const& value) = 0;
    [[nodiscard]] virtual HRESULT set_inner_text(std::wstring const& text) = 0;
    [[nodiscard]] virtual HRESULT append_child(ToastXmlElement& child) = 0;
};

class ToastXmlDocument {
public:
    virtual ~ToastXmlDocument() = default;
    [[nodiscard]] virtual ToastResult<std::unique_ptr<ToastXmlElement>>
    create_element(std::wstring const& name) = 0;
    [[nodiscard]] virtual HRESULT append_child(ToastXmlElement& child) = 0;
};

// Run on threads of the runtime's choosing. Activated carries the event's arguments text: empty
// for a click on the toast itself, a button's "arguments" otherwise.
using ToastActivated = std::function<void(std::wstring const& arguments)>;
using ToastDismissed = std::function<void()>;

// A notification made from a document. The runtime keeps a shown notification, and with it the
// handlers, for as long as it can report; the handle may go once it is shown.
class ToastNotification {
public:
    virtual ~ToastNotification() = default;
    [[nodiscard]] virtual HRESULT on_activated(ToastActivated handler) = 0;
    [[nodiscard]] virtual HRESULT on_dismissed(ToastDismissed handler) = 0;
};

class ToastNotifier {
public:
    virtual ~ToastNotifier() = default;
    [[nodiscard]] virtual HRESULT show(ToastNotification& notification) = 0;
};

// One activation of the runtime, used on the thread that activated it.
class ToastRuntime {
public:
    virtual ~ToastRuntime() = default;
    [[nodiscard]] virtual ToastResult<std::unique_ptr<ToastXmlDocument>> create_document() = 0;
    [[nodiscard]] virtual ToastResult<std::unique_ptr<ToastNotification>>
    create_notification(ToastXmlDocument& document) = 0;
    [[nodiscard]] virtual ToastResult<std::unique_ptr<ToastNotifier>>
    create_notifier(std::wstring const& app_id) = 0;
};

// Activates the runtime for the calling thread. Any thread.
using ToastRuntimeActivation = std::function<ToastResult<std::unique_ptr<ToastRuntime>>()>;

// The system's runtime: this build carries no adapter for the Windows Runtime's toast classes, so
// its activation answers REGDB_E_CLASSNOTREG, as their activation does where they are missing.
ToastResult<std::unique_ptr<ToastRuntime>> activate_system_toast_runtime();

} // namespace velmora::platform::win32

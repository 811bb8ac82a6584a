/*
 * A fake toast system for tests: scripted_activation hands out a factory that steps "activate" and
 * builds a Runtime, which builds a Document, Notification and Notifier, and Document builds
 * Elements. Every one of these holds the same ToastScript by reference, so the script must outlive
 * them all. Each of their calls goes through ToastScript::step under the script's one mutex, so
 * the walk is a single ordered list across objects and threads. Handlers set on a Notification
 * stay there until Notifier::show moves them into the script's shown list, where activate and
 * dismiss find them by their order of showing.
 */
#pragma once

// A toast runtime that plays the system: it records every step of the walk as one line, fails
// the step a test names, keeps the shown notifications' handlers as the system does and fires
// them from a thread of its own.
#include "platform/win32/text_win32.h"
#include "platform/win32/toast_runtime.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::testing {

using platform::win32::ToastActivated;
using platform::win32::ToastDismissed;
using platform::win32::ToastResult;

// All members share m_lock; m_changed is signalled only when a notification is shown.
class ToastScript {
public:
    // The first step whose line begins with the prefix answers the HRESULT instead.
    void fail_at(std::string prefix, HRESULT result) {
        // Only one failure is pending at a time: a second call replaces the first before it fires.
        std::scoped_lock const guard(m_lock);
        m_failure = {std::move(prefix), result};
    }

    // Returns a copy taken under the lock, so a test can read it while other threads keep
    // stepping.
    std::vector<std::string> walk() const {
        std::scoped_lock const guard(m_lock);
        return m_walk;
    }

    std::size_t shown_count() const {
        std::scoped_lock const guard(m_lock);
        return m_shown.size();
    }

    // Waits up to 10 seconds; false means fewer than count notifications were shown by then.
    bool wait_for_shown(std::size_t count) const {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(10),
                                  [&] { return m_shown.size() >= count; });
    }

    // The system's reports, each from a thread of its own. Afterwards the system lets the toast
    // go, and its handlers with it.
    void activate(std::size_t index, std::wstring arguments) {
        fire(index, [arguments = std::move(arguments)](Handlers const& handlers) {
            handlers.activated(arguments);
        });
    }
    void dismiss(std::size_t index) {
        fire(index, [](Handlers const& handlers) { handlers.dismissed(); });
    }

    // Records the step; answers its scripted failure, if it is the one to fail.
    HRESULT step(std::string line) {
        std::scoped_lock const guard(m_lock);
        // The line is recorded even when it fails, so the walk shows where a failing step stopped
        // the caller.
        bool const fails = m_failure && line.starts_with(m_failure->first);
        m_walk.push_back(std::move(line));
        if (!fails) {
            return S_OK;
        }
        HRESULT const result = m_failure->second;
        // Clearing the failure makes it fire once: a later step with the same prefix answers S_OK.
        m_failure.reset();
        return result;
    }

    // The counter goes up on every call, including for a create_element whose step then fails, so
    // numbers can skip; the first element is #0.
    int next_element_number() {
        std::scoped_lock const guard(m_lock);
        return m_elements++;
    }

    struct Handlers {
        ToastActivated activated;
        ToastDismissed dismissed;
    };

    void keep_shown(Handlers handlers) {
        std::scoped_lock const guard(m_lock);
        // Shared ownership lets fire take the handlers out of the list and drop them on the
        // reporting thread.
        m_shown.push_back(std::make_shared<Handlers>(std::move(handlers)));
        m_changed.notify_all();
    }

private:
    // Index is the order of showing, starting at 0; at() throws std::out_of_range for an index
    // never shown.
    template <typename Report> void fire(std::size_t index, Report report) {
        std::shared_ptr<Handlers> handlers;
        {
            std::scoped_lock const guard(m_lock);
            // Moving out empties the slot, so after the report the script no longer holds that
            // toast's handlers.
            handlers = std::move(m_shown.at(index));
        }
        // The handlers run and are released on another thread, and join makes activate and dismiss
        // return only after both are done.
        std::thread([handlers = std::move(handlers), report]() mutable {
            report(*handlers);
            handlers.reset();
        }).join();
    }

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_walk;
    std::optional<std::pair<std::string, HRESULT>> m_failure;
    std::vector<std::shared_ptr<Handlers>> m_shown;
    int m_elements = 0;
};

namespace scripted_toast {

inline std::string utf8(std::wstring const& text) {
    return platform::win32::to_utf8(text);
}

// Builds the result from a step's answer: a failed HRESULT becomes the error and the already built
// object is destroyed; for example E_FAIL gives an unexpected holding E_FAIL.
template <typename T>
ToastResult<std::unique_ptr<T>> made(HRESULT result, std::unique_ptr<T> made) {
    if (FAILED(result)) {
        return std::unexpected(result);
    }
    return made;
}

class Element final : public platform::win32::ToastXmlElement {
public:
    Element(ToastScript& script, int number) : m_script(script), m_number(number) {}
    int number() const { return m_number; }

    HRESULT set_attribute(std::wstring const& name, std::wstring const& value) override {
        return m_script.step("set_attribute #" + std::to_string(m_number) + " " + utf8(name) + "=" +
                             utf8(value));
    }
    HRESULT set_inner_text(std::wstring const& text) override {
        return m_script.step("set_inner_text #" + std::to_string(m_number) + " \"" + utf8(text) +
                             "\"");
    }
    HRESULT append_child(platform::win32::ToastXmlElement& child) override {
        // Assumes the child came from this runtime's Document; its number makes lines like
        // "append_child #0 <- #1".
        return m_script.step("append_child #" + std::to_string(m_number) + " <- #" +
                             std::to_string(static_cast<Element&>(child).number()));
    }

private:
    ToastScript& m_script;
    int m_number;
};

class Document final : public platform::win32::ToastXmlDocument {
public:
    explicit Document(ToastScript& script) : m_script(script) {}

    ToastResult<std::unique_ptr<platform::win32::ToastXmlElement>>
    create_element(std::wstring const& name) override {
        // The number is taken before the step so the walk line names the element the caller would
        // get.
        int const number = m_script.next_element_number();
        HRESULT const result =
            m_script.step("create_element " + utf8(name) + " #" + std::to_string(number));
        return made<platform::win32::ToastXmlElement>(result,
                                                      std::make_unique<Element>(m_script, number));
    }
    HRESULT append_child(platform::win32::ToastXmlElement& child) override {
        return m_script.step("document.append_child #" +
                             std::to_string(static_cast<Element&>(child).number()));
    }

private:
    ToastScript& m_script;
};

// Holds its handlers until it is shown, when the system takes them over.
class Notification final : public platform::win32::ToastNotification {
public:
    explicit Notification(ToastScript& script) : m_script(script) {}

    HRESULT on_activated(ToastActivated handler) override {
        HRESULT const result = m_script.step("on_activated");
        // A failed registration keeps no handler, so a toast shown later has nothing to fire for
        // it.
        if (SUCCEEDED(result)) {
            m_handlers.activated = std::move(handler);
        }
        return result;
    }
    HRESULT on_dismissed(ToastDismissed handler) override {
        HRESULT const result = m_script.step("on_dismissed");
        if (SUCCEEDED(result)) {
            m_handlers.dismissed = std::move(handler);
        }
        return result;
    }
    // Leaves this notification's handlers moved-from; Notifier::show calls it once, after its step
    // succeeds.
    ToastScript::Handlers take_handlers() { return std::move(m_handlers); }

private:
    ToastScript& m_script;
    ToastScript::Handlers m_handlers;
};

class Notifier final : public platform::win32::ToastNotifier {
public:
    explicit Notifier(ToastScript& script) : m_script(script) {}

    HRESULT show(platform::win32::ToastNotification& notification) override {
        HRESULT const result = m_script.step("show");
        if (SUCCEEDED(result)) {
            // Assumes the notification came from this runtime's create_notification; a failed show
            // keeps the handlers on the notification.
            m_script.keep_shown(static_cast<Notification&>(notification).take_handlers());
        }
        return result;
    }

private:
    ToastScript& m_script;
};

class Runtime final : public platform::win32::ToastRuntime {
public:
    explicit Runtime(ToastScript& script) : m_script(script) {}

    ToastResult<std::unique_ptr<platform::win32::ToastXmlDocument>> create_document() override {
        return made<platform::win32::ToastXmlDocument>(m_script.step("create_document"),
                                                       std::make_unique<Document>(m_script));
    }
    ToastResult<std::unique_ptr<platform::win32::ToastNotification>>
    create_notification(platform::win32::ToastXmlDocument&) override {
        return made<platform::win32::ToastNotification>(m_script.step("create_notification"),
                                                        std::make_unique<Notification>(m_script));
    }
    ToastResult<std::unique_ptr<platform::win32::ToastNotifier>>
    create_notifier(std::wstring const& app_id) override {
        return made<platform::win32::ToastNotifier>(
            m_script.step("create_notifier " + utf8(app_id)), std::make_unique<Notifier>(m_script));
    }

private:
    ToastScript& m_script;
};

} // namespace scripted_toast

// Activations of the scripted runtime; the script must outlive them.
inline platform::win32::ToastRuntimeActivation scripted_activation(ToastScript& script) {
    // Every call of the returned activation steps "activate" again and, on success, gives a new
    // Runtime over the same script.
    return [&script]() -> ToastResult<std::unique_ptr<platform::win32::ToastRuntime>> {
        return scripted_toast::made<platform::win32::ToastRuntime>(
            script.step("activate"), std::make_unique<scripted_toast::Runtime>(script));
    };
}

} // namespace velmora::testing

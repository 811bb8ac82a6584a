/*
 * Records toasts shown by the code under test and keeps each response handler at the same index as
 * its record. A test can wait for a count, inspect what was shown, then fire or drop a handler by
 * index. A set failure message makes show refuse before anything is recorded.
 */
#include "support/fake_notification_service.h"

namespace velmora::testing {

Result<void> FakeNotificationService::show(platform::ToastDocument const& document,
                                           std::string const& app_id,
                                           platform::ToastResponseHandler on_response) {
    std::scoped_lock const guard(m_lock);
    if (m_failure) {
        return make_error(*m_failure);
    }
    m_shown.push_back({document, app_id});
    m_handlers.push_back(std::move(on_response));
    // Wakes wait_for_shown so it rechecks the count.
    m_changed.notify_all();
    return {};
}

void FakeNotificationService::fail_with(std::string message) {
    std::scoped_lock const guard(m_lock);
    m_failure = std::move(message);
}

std::vector<FakeNotificationService::Shown> FakeNotificationService::shown() const {
    std::scoped_lock const guard(m_lock);
    return m_shown;
}

bool FakeNotificationService::wait_for_shown(std::size_t count,
                                             std::chrono::milliseconds timeout) const {
    std::unique_lock guard(m_lock);
    // Answers false if the count is not reached within the timeout.
    return m_changed.wait_for(guard, timeout, [&] { return m_shown.size() >= count; });
}

void FakeNotificationService::respond(std::size_t index, platform::ToastResponse response) {
    platform::ToastResponseHandler handler;
    {
        std::scoped_lock const guard(m_lock);
        // Copied under the lock and called after releasing it, so a handler that shows another
        // toast does not deadlock; at throws for an index never shown.
        handler = m_handlers.at(index);
    }
    if (handler) {
        handler(std::move(response));
    }
}

void FakeNotificationService::drop_handler(std::size_t index) {
    platform::ToastResponseHandler dropped;
    {
        std::scoped_lock const guard(m_lock);
        // Moved out so the handler is destroyed only when dropped leaves scope, after the lock is
        // released.
        dropped = std::move(m_handlers.at(index));
        m_handlers.at(index) = nullptr;
    }
}

} // namespace velmora::testing

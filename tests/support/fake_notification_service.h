#pragma once

#include "platform/notifications.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

// Records every toast it is asked to show and keeps its response handler, so that a test can
// report a click, a button or a dismissal, or drop the handler as a closed toast does.
class FakeNotificationService final : public platform::NotificationService {
public:
    struct Shown {
        platform::ToastDocument document;
        std::string app_id;
    };

    std::uint32_t system_major_version() const override { return m_major_version; }
    [[nodiscard]] Result<void> show(platform::ToastDocument const& document,
                                    std::string const& app_id,
                                    platform::ToastResponseHandler on_response) override;

    void set_major_version(std::uint32_t version) { m_major_version = version; }
    // Makes every later show fail with this message.
    void fail_with(std::string message);

    std::vector<Shown> shown() const;
    bool wait_for_shown(std::size_t count, std::chrono::milliseconds timeout) const;
    // Reports to the handler of the toast with this index (in show order).
    void respond(std::size_t index, platform::ToastResponse response);
    // Forgets the handler of the toast with this index.
    void drop_handler(std::size_t index);

private:
    std::uint32_t m_major_version = 10;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::optional<std::string> m_failure;
    std::vector<Shown> m_shown;
    std::vector<platform::ToastResponseHandler> m_handlers;
};

} // namespace velmora::testing

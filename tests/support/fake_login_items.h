/*
 * Stands in for the login-item store. Each of its three calls appends its name to a list under a
 * mutex and returns the answer field a test set beforehand, so a test checks what was called, in
 * what order, and steers the outcome.
 */
#pragma once

#include "platform/login_items.h"

#include <mutex>
#include <string>
#include <vector>

namespace velmora::testing {

// A login-item store that records the calls and gives the answers the test set.
class FakeLoginItems final : public platform::LoginItems {
public:
    [[nodiscard]] Result<void> enable() override { return record("enable", enable_answer); }
    [[nodiscard]] Result<void> disable() override { return record("disable", disable_answer); }
    [[nodiscard]] Result<bool> is_enabled() override {
        return record("is_enabled", is_enabled_answer);
    }

    std::vector<std::string> calls() const {
        std::lock_guard const lock(m_mutex);
        // Returns a copy taken under the lock, so a test may read while another thread records.
        return m_calls;
    }

    Result<void> enable_answer;
    Result<void> disable_answer;
    // Defaults to false, so the item reads as not enabled until a test says otherwise.
    Result<bool> is_enabled_answer = false;

private:
    template <typename T> T record(std::string call, T const& answer) {
        std::lock_guard const lock(m_mutex);
        m_calls.push_back(std::move(call));
        return answer;
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

} // namespace velmora::testing

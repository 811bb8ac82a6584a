#pragma once

#include "runtime/plugin.h"
#include "support/no_desktop.h"
#include "support/windowless_app_context.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::testing {

// The ids of the channels in the order of their sends, shared by the channels of one context.
class SendLog {
public:
    void record(std::uint32_t id);
    std::vector<std::uint32_t> ids() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::uint32_t> m_ids;
};

// A channel that records what is sent on it.
class FakeChannel final : public runtime::Channel {
public:
    explicit FakeChannel(std::uint32_t id, std::shared_ptr<SendLog> log = nullptr)
        : m_id(id), m_log(std::move(log)) {}
    std::uint32_t id() const override { return m_id; }
    void send(nlohmann::json const& payload) override;
    void close() override;

    std::vector<nlohmann::json> messages() const;
    // Waits up to the timeout until at least `count` messages were sent.
    bool wait_for_messages(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    std::uint32_t m_id;
    std::shared_ptr<SendLog> m_log;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_sent;
    std::vector<nlohmann::json> m_messages;
};

// Records the one answer of a call.
class FakeResponder final : public runtime::Responder {
public:
    void respond(runtime::InvokeAnswer answer) override;
    std::optional<runtime::InvokeAnswer> answer() const;
    // The answer's JSON text for a success, or the error value's JSON text prefixed by "error: ".
    std::string answer_text() const;

private:
    mutable std::mutex m_lock;
    std::optional<runtime::InvokeAnswer> m_answer;
};

// An application context whose task pool runs only when the test says so, and whose channels are
// FakeChannels kept by id.
class FakeAppContext final : public WindowlessAppContext {
public:
    FakeAppContext();
    config::AppDescription const& description() const override { return m_description; }
    config::PackageDetails const& package() const override { return m_package; }
    void spawn(std::function<void()> task) override;
    [[nodiscard]] Result<std::shared_ptr<runtime::Channel>>
    channel(nlohmann::json const& value, std::string const& webview_label) override;
    runtime::DesktopServices& desktop() override { return m_desktop; }

    // Runs queued tasks (and the tasks they queue) until none is left; returns how many ran.
    std::size_t run_tasks();
    // The channel created for "__CHANNEL__:<id>", or nullptr.
    std::shared_ptr<FakeChannel> channel_with_id(std::uint32_t id) const;
    // The channel ids of every send on this context's channels, in order.
    std::vector<std::uint32_t> send_order() const { return m_log->ids(); }

private:
    config::AppDescription m_description;
    config::PackageDetails m_package;
    NoDesktop m_desktop;
    mutable std::mutex m_lock;
    std::deque<std::function<void()>> m_tasks;
    std::map<std::uint32_t, std::shared_ptr<FakeChannel>> m_channels;
    std::shared_ptr<SendLog> m_log = std::make_shared<SendLog>();
};

// A call of the plugin's command with JSON arguments, from web view "main".
runtime::Invocation make_call(std::string command, nlohmann::json arguments,
                              std::shared_ptr<FakeResponder> responder,
                              std::string webview_label = "main");

} // namespace velmora::testing

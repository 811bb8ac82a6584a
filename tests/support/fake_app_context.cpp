/*
 * Test doubles for plugin calls: channels that record their sends, a responder that keeps the
 * answer, and an application context whose spawned tasks wait in a queue until run_tasks. The
 * context makes one channel per id parsed from "__CHANNEL__:ID" text and gives every channel one
 * shared SendLog. A test can therefore check each channel's payloads and also the order of sends
 * across channels. Queues, channels, logs and answers are guarded by mutexes.
 */
#include "support/fake_app_context.h"

#include <charconv>

namespace velmora::testing {

void SendLog::record(std::uint32_t id) {
    std::scoped_lock const guard(m_lock);
    m_ids.push_back(id);
}

std::vector<std::uint32_t> SendLog::ids() const {
    std::scoped_lock const guard(m_lock);
    return m_ids;
}

void FakeChannel::send(nlohmann::json const& payload) {
    // The shared log is written before this channel's own lock is taken, so the two locks are
    // never held together.
    if (m_log) {
        m_log->record(m_id);
    }
    std::scoped_lock const guard(m_lock);
    m_messages.push_back(payload);
    // Wakes wait_for_messages, whose predicate rechecks the count against spurious wakeups.
    m_sent.notify_all();
}

void FakeChannel::close() {
}

std::vector<nlohmann::json> FakeChannel::messages() const {
    std::scoped_lock const guard(m_lock);
    return m_messages;
}

bool FakeChannel::wait_for_messages(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(m_lock);
    // Returns true at once when enough messages are already in, and false if the timeout passes
    // first.
    return m_sent.wait_for(guard, timeout, [&] { return m_messages.size() >= count; });
}

void FakeResponder::respond(runtime::InvokeAnswer answer) {
    std::scoped_lock const guard(m_lock);
    // A later answer replaces an earlier one.
    m_answer = std::move(answer);
}

std::optional<runtime::InvokeAnswer> FakeResponder::answer() const {
    std::scoped_lock const guard(m_lock);
    return m_answer;
}

std::string FakeResponder::answer_text() const {
    auto const current = answer();
    if (!current) {
        return "no answer";
    }
    if (!*current) {
        return "error: " + current->error().dump();
    }
    if (auto const* json = std::get_if<runtime::JsonText>(&**current)) {
        return json->text;
    }
    // A success that is not JSON text.
    return "raw bytes";
}

FakeAppContext::FakeAppContext() {
    m_description.product_name = "Velmora坐席工作台";
    m_description.identifier = "com.tessaly.pellamo-seat";
    m_package.name = "Velmora坐席工作台";
}

void FakeAppContext::spawn(std::function<void()> task) {
    std::scoped_lock const guard(m_lock);
    m_tasks.push_back(std::move(task));
}

Result<std::shared_ptr<runtime::Channel>> FakeAppContext::channel(nlohmann::json const& value,
                                                                  std::string const&) {
    constexpr std::string_view PREFIX = "__CHANNEL__:";
    auto const refuse = [&] {
        return make_error("invalid channel value `" + value.dump() +
                          "`, expected a string in the `__CHANNEL__:ID` format");
    };
    if (!value.is_string()) {
        return refuse();
    }
    auto const& text = value.get_ref<std::string const&>();
    std::uint32_t id = 0;
    // "__CHANNEL__:42" gives id 42. An empty number, trailing text such as "42x" or a value beyond
    // the uint32 range is refused.
    if (!text.starts_with(PREFIX)) {
        return refuse();
    }
    auto const* first = text.data() + PREFIX.size();
    auto const* last = text.data() + text.size();
    auto const [end, error] = std::from_chars(first, last, id);
    if (error != std::errc() || end != last || first == last) {
        return refuse();
    }
    std::scoped_lock const guard(m_lock);
    // The same id always gives the same FakeChannel, so the test can find it later with
    // channel_with_id.
    auto& channel = m_channels[id];
    if (!channel) {
        channel = std::make_shared<FakeChannel>(id, m_log);
    }
    return channel;
}

std::size_t FakeAppContext::run_tasks() {
    std::size_t count = 0;
    for (;;) {
        std::function<void()> task;
        {
            std::scoped_lock const guard(m_lock);
            if (m_tasks.empty()) {
                return count;
            }
            // Each task is taken out under the lock but run outside it, so a task can spawn more.
            // Those run in the same call, first in, first out.
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
        ++count;
    }
}

std::shared_ptr<FakeChannel> FakeAppContext::channel_with_id(std::uint32_t id) const {
    std::scoped_lock const guard(m_lock);
    auto const found = m_channels.find(id);
    return found == m_channels.end() ? nullptr : found->second;
}

runtime::Invocation make_call(std::string command, nlohmann::json arguments,
                              std::shared_ptr<FakeResponder> responder, std::string webview_label) {
    runtime::Invocation call;
    call.command = std::move(command);
    call.body = std::move(arguments);
    // The label is copied before it is moved into webview_label, so both labels hold it.
    call.window_label = webview_label;
    call.webview_label = std::move(webview_label);
    call.responder = std::move(responder);
    return call;
}

} // namespace velmora::testing

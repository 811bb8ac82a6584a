#pragma once

// A web engine that plays the installed runtime and the page for the host's tests: it records
// every call made of it, completes creation later through the loop's messages, and lets a test
// send requests and post messages as a page would.

#include "platform/win32/web_engine.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

using platform::EngineHeaders;

// One request the page made, as the engine sees it through to its answer.
struct Exchange {
    bool body_read = false;
    bool answered = false;
    int completions = 0;
    DWORD completed_on = 0;
    bool let_go = false; // its deferral was released without being completed
    int status = 0;
    std::wstring reason;
    std::wstring headers;
    std::vector<std::uint8_t> body;
};

class ScriptedView;

class ScriptedEngine final : public platform::WebEngine {
public:
    // The engine the program is linked with.
    static ScriptedEngine& linked();

    bool runtime_installed() override;
    void create_environment(platform::EnvironmentSettings settings,
                            EnvironmentCreated done) override;

    // Forgets everything recorded and every failure set. Loop thread.
    void reset();

    bool installed = true;
    std::optional<std::string> environment_failure;
    std::optional<std::string> view_failure;
    std::optional<std::string> script_failure;
    // Every call in order: its name and its argument when it has one ("navigate http://…").
    std::vector<std::string> calls;
    std::optional<platform::EnvironmentSettings> settings;
    // The view made last; null before.
    ScriptedView* view = nullptr;
    // Called on each navigation the host asks for, after it is recorded.
    std::function<void(ScriptedView&, std::wstring const& uri)> on_navigate;
};

class ScriptedView final : public platform::EngineView {
public:
    explicit ScriptedView(ScriptedEngine& engine) : m_engine(engine) {}
    ~ScriptedView() override;

    void add_document_start_script(std::wstring const& script, platform::Completion done) override;
    Result<void> add_resource_filter(std::wstring const& uri_prefix) override;
    void on_resource_request(platform::ResourceRequestHandler handler) override;
    void on_posted_message(platform::PostedMessageHandler handler) override;
    void on_document_replaced(platform::DocumentReplacedHandler handler) override;
    // The new document commits later, through the loop's messages.
    Result<void> navigate(std::wstring const& uri) override;
    Result<void> execute_script(std::wstring const& script) override;
    std::wstring source() const override { return m_source; }
    Result<void> set_bounds(RECT bounds) override;
    RECT bounds() const override { return m_bounds; }
    void open_devtools() override;
    void close() override;

    // The page's side. Loop thread.
    // Sends a request as the page would; nothing reaches the host outside the filters.
    std::shared_ptr<Exchange> request(std::wstring method, std::wstring uri, EngineHeaders headers,
                                      std::string body = {});
    void post_message(std::wstring const& text);
    // Any thread: the message reaches the host on the loop thread, as the engine delivers it.
    void post_message_later(std::wstring text);
    // A new document at the same address, committed later.
    void reload();
    // A fragment or history-state move: the address changes, the document stays.
    void move_within_document(std::wstring uri);

    std::vector<std::wstring> scripts;
    std::vector<std::wstring> filters;
    std::vector<std::wstring> executed;
    bool closed = false;
    HWND parent = nullptr;

private:
    void commit_later();

    ScriptedEngine& m_engine;
    platform::ResourceRequestHandler m_on_request;
    platform::PostedMessageHandler m_on_message;
    platform::DocumentReplacedHandler m_on_document_replaced;
    std::wstring m_source;
    RECT m_bounds{};
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};

// Runs the task on the loop thread after the messages already queued. Any thread, once the
// engine has made an environment on the loop thread.
void later(std::function<void()> task);

// Runs the loop's messages until the condition holds or the time is up; answers the condition.
bool pump_until(std::function<bool()> const& condition, DWORD milliseconds = 5000);

// The text between the quotes of the invoke key in the bridge script, as the page knows it.
std::string invoke_key_in(std::vector<std::wstring> const& scripts);

} // namespace velmora::testing

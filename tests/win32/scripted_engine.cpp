/*
 * Implements the scripted web engine for the Win32 host tests. linked_web_engine hands the host
 * one static ScriptedEngine, and its environments and views record each call in calls. They finish
 * asynchronous work through later, which posts tasks to a hidden window on the thread that pumps
 * messages. A request the test sends is wrapped in a ScriptedRequest and a ScriptedDeferral that
 * share one Exchange, so the test can read back what the host did with it. pump_until drives the
 * loop until a condition holds.
 */
#include "scripted_engine.h"

#include "platform/win32/text_win32.h"

#include <shlwapi.h>

#include <algorithm>
#include <functional>

namespace velmora::platform {

WebEngine& linked_web_engine() {
    return testing::ScriptedEngine::linked();
}

} // namespace velmora::platform

namespace velmora::testing {
namespace {

using platform::win32::to_utf8;

// Messages from WM_APP upward belong to the application, so this one cannot clash with a system
// message.
constexpr UINT LATER_MESSAGE = WM_APP + 9;

LRESULT CALLBACK run_later(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == LATER_MESSAGE) {
        // Takes ownership of the function that later allocated, so it is deleted whether the task
        // returns or throws.
        std::unique_ptr<std::function<void()>> task(
            reinterpret_cast<std::function<void()>*>(lparam));
        (*task)();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

// The engine's completions and events come through the loop thread's messages.
void later(std::function<void()> task) {
    // The window is made on the first call only, so it belongs to the thread that first calls
    // later. Only that thread's loop dispatches its tasks.
    static HWND const window = [] {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = run_later;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"VelmoraScriptedEngine";
        RegisterClassW(&window_class);
        // HWND_MESSAGE makes a message-only window that is never shown and only receives messages.
        return CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, window_class.hInstance, nullptr);
    }();
    // Posting rather than sending means the task runs after the messages already queued, never
    // inside this call.
    PostMessageW(window, LATER_MESSAGE, 0,
                 reinterpret_cast<LPARAM>(new std::function<void()>(std::move(task))));
}

namespace {

std::vector<std::uint8_t> read_back(IStream* stream) {
    std::vector<std::uint8_t> bytes;
    LARGE_INTEGER start{};
    // Rewinds so the whole stream is read whatever its current position.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    std::uint8_t chunk[4096];
    ULONG got = 0;
    // Stops on a failed read or on a read of zero bytes, which marks the end.
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
}

struct ScriptedResponse final : platform::EngineResponse {
    int status;
    std::wstring reason;
    std::wstring headers;
    std::vector<std::uint8_t> body;
};

class ScriptedRequest final : public platform::EngineResourceRequest {
public:
    ScriptedRequest(std::wstring method, std::wstring uri, EngineHeaders headers, std::string body,
                    std::shared_ptr<Exchange> exchange)
        : m_method(std::move(method)), m_uri(std::move(uri)), m_headers(std::move(headers)),
          m_body(std::move(body)), m_exchange(std::move(exchange)) {}

    std::wstring method() const override { return m_method; }
    std::wstring uri() const override { return m_uri; }
    EngineHeaders headers() const override { return m_headers; }
    IStream* content() override {
        // Marks the body as read even when it is empty, so a test sees that the host asked for it.
        m_exchange->body_read = true;
        // An empty body gives null rather than an empty stream.
        if (m_body.empty()) {
            return nullptr;
        }
        return SHCreateMemStream(reinterpret_cast<BYTE const*>(m_body.data()),
                                 static_cast<UINT>(m_body.size()));
    }
    Result<void> set_response(std::unique_ptr<platform::EngineResponse> response) override {
        // A reference dynamic_cast throws std::bad_cast for any other response type. make_response
        // here only builds ScriptedResponse.
        auto const& made = dynamic_cast<ScriptedResponse const&>(*response);
        m_exchange->answered = true;
        m_exchange->status = made.status;
        m_exchange->reason = made.reason;
        m_exchange->headers = made.headers;
        m_exchange->body = made.body;
        return {};
    }

private:
    std::wstring m_method;
    std::wstring m_uri;
    EngineHeaders m_headers;
    std::string m_body;
    std::shared_ptr<Exchange> m_exchange;
};

class ScriptedDeferral final : public platform::EngineDeferral {
public:
    explicit ScriptedDeferral(std::shared_ptr<Exchange> exchange)
        : m_exchange(std::move(exchange)) {}
    ~ScriptedDeferral() override {
        // A deferral dropped without complete sets let_go; once complete has run, let_go stays
        // false.
        if (m_exchange->completions == 0) {
            m_exchange->let_go = true;
        }
    }
    Result<void> complete() override {
        ++m_exchange->completions;
        // Records the thread, so a test can check that completion happened on the loop thread.
        m_exchange->completed_on = GetCurrentThreadId();
        return {};
    }

private:
    std::shared_ptr<Exchange> m_exchange;
};

class ScriptedEnvironment final : public platform::EngineEnvironment {
public:
    explicit ScriptedEnvironment(ScriptedEngine& engine) : m_engine(engine) {}

    void create_view(HWND parent, ViewCreated done) override {
        m_engine.calls.push_back("create_view");
        // done never runs inside create_view. view_failure is read when the task runs, not when
        // create_view is called.
        later([this, parent, done = std::move(done)] {
            if (m_engine.view_failure) {
                done(make_error(*m_engine.view_failure));
                return;
            }
            auto view = std::make_unique<ScriptedView>(m_engine);
            view->parent = parent;
            // engine.view always points at the newest view; the view's destructor clears it.
            m_engine.view = view.get();
            done(std::move(view));
        });
    }

    Result<std::unique_ptr<platform::EngineResponse>> make_response(int status,
                                                                    std::wstring const& reason,
                                                                    std::wstring const& headers,
                                                                    IStream* body) override {
        auto response = std::make_unique<ScriptedResponse>();
        response->status = status;
        response->reason = reason;
        response->headers = headers;
        response->body = read_back(body);
        return response;
    }

private:
    ScriptedEngine& m_engine;
};

std::string with_argument(char const* name, std::wstring const& argument) {
    return std::string(name) + " " + to_utf8(argument);
}

} // namespace

ScriptedEngine& ScriptedEngine::linked() {
    // A function-local static, built on first use and shared by every caller.
    static ScriptedEngine engine;
    return engine;
}

bool ScriptedEngine::runtime_installed() {
    calls.push_back("runtime_installed");
    return installed;
}

void ScriptedEngine::create_environment(platform::EnvironmentSettings given,
                                        EnvironmentCreated done) {
    calls.push_back("create_environment");
    settings = std::move(given);
    later([this, done = std::move(done)] {
        if (environment_failure) {
            done(make_error(*environment_failure));
            return;
        }
        done(std::make_shared<ScriptedEnvironment>(*this));
    });
}

void ScriptedEngine::reset() {
    *this = ScriptedEngine{};
}

ScriptedView::~ScriptedView() {
    *m_alive = false;
    // An older view's destruction leaves a newer view's pointer in place.
    if (m_engine.view == this) {
        m_engine.view = nullptr;
    }
}

void ScriptedView::add_document_start_script(std::wstring const& script,
                                             platform::Completion done) {
    m_engine.calls.push_back("add_document_start_script");
    scripts.push_back(script);
    // The failure is copied now, so setting script_failure later does not change this completion.
    later([failure = m_engine.script_failure, done = std::move(done)] {
        done(failure ? Result<void>(make_error(*failure)) : Result<void>{});
    });
}

Result<void> ScriptedView::add_resource_filter(std::wstring const& uri_prefix) {
    m_engine.calls.push_back(with_argument("add_resource_filter", uri_prefix));
    filters.push_back(uri_prefix);
    return {};
}

void ScriptedView::on_resource_request(platform::ResourceRequestHandler handler) {
    m_engine.calls.push_back("on_resource_request");
    m_on_request = std::move(handler);
}

void ScriptedView::on_posted_message(platform::PostedMessageHandler handler) {
    m_engine.calls.push_back("on_posted_message");
    m_on_message = std::move(handler);
}

void ScriptedView::on_document_replaced(platform::DocumentReplacedHandler handler) {
    m_engine.calls.push_back("on_document_replaced");
    m_on_document_replaced = std::move(handler);
}

Result<void> ScriptedView::navigate(std::wstring const& uri) {
    m_engine.calls.push_back(with_argument("navigate", uri));
    m_source = uri;
    // Queued before whatever the test plays on the page, as the page's document comes first.
    commit_later();
    // Tasks that on_navigate queues through later run after the document commit queued above.
    if (m_engine.on_navigate) {
        m_engine.on_navigate(*this, uri);
    }
    return {};
}

Result<void> ScriptedView::execute_script(std::wstring const& script) {
    executed.push_back(script);
    return {};
}

Result<void> ScriptedView::set_bounds(RECT bounds) {
    m_bounds = bounds;
    return {};
}

void ScriptedView::open_devtools() {
    m_engine.calls.push_back("open_devtools");
}

void ScriptedView::close() {
    m_engine.calls.push_back("close");
    closed = true;
    // With the handlers cleared, request, post_message and queued commits no longer reach the
    // host.
    m_on_request = nullptr;
    m_on_message = nullptr;
    m_on_document_replaced = nullptr;
}

std::shared_ptr<Exchange> ScriptedView::request(std::wstring method, std::wstring uri,
                                                EngineHeaders headers, std::string body) {
    auto exchange = std::make_shared<Exchange>();
    bool const filtered = std::any_of(filters.begin(), filters.end(),
                                      [&](auto const& prefix) { return uri.starts_with(prefix); });
    // When the request is unfiltered or there is no handler, the exchange stays untouched, and
    // answered false shows nothing reached the host.
    if (!filtered || !m_on_request) {
        return exchange;
    }
    m_on_request(std::make_unique<ScriptedRequest>(std::move(method), std::move(uri),
                                                   std::move(headers), std::move(body), exchange),
                 std::make_unique<ScriptedDeferral>(exchange));
    return exchange;
}

void ScriptedView::post_message(std::wstring const& text) {
    if (m_on_message) {
        // The current address goes along as the sender's, so after move_within_document the host
        // sees the new one.
        m_on_message(text, m_source);
    }
}

void ScriptedView::post_message_later(std::wstring text) {
    later([this, alive = m_alive, text = std::move(text)] {
        if (*alive) {
            post_message(text);
        }
    });
}

void ScriptedView::reload() {
    commit_later();
}

void ScriptedView::move_within_document(std::wstring uri) {
    // No commit is queued, so the document-replaced handler does not fire.
    m_source = std::move(uri);
}

void ScriptedView::commit_later() {
    later([this, alive = m_alive] {
        if (*alive && m_on_document_replaced) {
            m_on_document_replaced();
        }
    });
}

bool pump_until(std::function<bool()> const& condition, DWORD milliseconds) {
    // The deadline is fixed once, so time spent dispatching messages counts against it.
    ULONGLONG const until = GetTickCount64() + milliseconds;
    while (!condition()) {
        // The condition is checked before the deadline, so a condition that already holds returns
        // true even with 0 milliseconds.
        if (GetTickCount64() >= until) {
            return false;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Sleeps up to 10 ms or until new input arrives, so the loop does not spin between checks.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

std::string invoke_key_in(std::vector<std::wstring> const& scripts) {
    std::wstring const marker = L"const invokeKey = JSON.parse('\"";
    for (auto const& script : scripts) {
        if (auto const at = script.find(marker); at != std::wstring::npos) {
            auto const start = at + marker.size();
            // For a script holding const invokeKey = JSON.parse('"abc"'), this gives "abc".
            // Without a closing quote, find returns npos and substr takes the rest of the script.
            return to_utf8(script.substr(start, script.find(L'"', start) - start));
        }
    }
    // Empty when no script holds the marker.
    return {};
}

} // namespace velmora::testing

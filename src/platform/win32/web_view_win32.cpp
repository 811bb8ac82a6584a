/*
 * Hosts a browser engine view in a Win32 window's client area behind the platform-neutral web view
 * interface. create enters OLE on the loop thread, then start drives the engine's asynchronous
 * environment and view creation by pumping the loop's messages until each answer arrives, installs
 * the window.ipc and startup scripts, and navigates. Custom protocol handlers are served through
 * http host-name filters: each matching resource request is deferred, handed to the handler with a
 * responder, and answered back on the loop thread through LoopTasks. A subclass of the parent
 * window keeps the view sized to its client area.
 */
#include "platform/web_view.h"

#include "platform/win32/error_win32.h"
#include "platform/win32/loop_tasks_win32.h"
#include "platform/win32/runtime_missing_dialog.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/web_engine.h"
#include "platform/win32/window_win32.h"

#include <commctrl.h>
#include <objbase.h>
#include <ole2.h>
#include <shlwapi.h>

#include <optional>

namespace velmora::platform {
namespace {

// Handed unchanged to the engine as the environment's browser arguments in start.
constexpr wchar_t BROWSER_ARGUMENTS[] =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

// The frozen window.ipc of the top frame. The engine's own function is taken at document start,
// before any page script can replace it.
constexpr char IPC_SCRIPT[] = R"((function () {
  'use strict';
  const webview = window.chrome && window.chrome.webview;
  if (!webview) {
    return;
  }
  const post = webview.postMessage.bind(webview);
  function postMessage(message) {
    post(message);
  }
  Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage }) });
})();
)";

// The engine runs document scripts in every frame; a main-frame script keeps to the top one.
// window.top cannot be redefined by a page.
std::wstring document_script(std::string const& text, InjectInto frames) {
    // Example: text "x()" for the main frame becomes "if (window.top === window) {\nx()\n}\n", so
    // in child frames it runs but does nothing.
    if (frames == InjectInto::AllFrames) {
        return win32::to_wide(text);
    }
    return win32::to_wide("if (window.top === window) {\n" + text + "\n}\n");
}

// The engine's own message says which step failed.
std::unexpected<Error> engine_failure(Error const& error) {
    return make_error("runtime error: " + error.message);
}

// Runs the loop's messages until the engine has answered; the engine answers through them.
template <typename T> Result<T> wait_for(std::function<void(std::function<void(Result<T>)>)> ask) {
    // The answer lives in a shared optional so a completion arriving after an early error return
    // still has somewhere to write; an answer given synchronously inside ask ends the loop before
    // it starts.
    auto answer = std::make_shared<std::optional<Result<T>>>();
    ask([answer](Result<T> result) { *answer = std::move(result); });
    MSG message;
    while (!*answer) {
        // GetMessageW returns zero on WM_QUIT and -1 on error; on zero the quit code is taken from
        // wParam and posted again so the outer loop ends too.
        int const got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            // The loop itself must still see the quit.
            PostQuitMessage(got == 0 ? static_cast<int>(message.wParam) : 0);
            return make_error("the event loop ended while the web view was being created");
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return std::move(**answer);
}

// The custom schemes are served under http host names: "http://ipc.localhost/…" for the
// handlers' "ipc://localhost/…".
struct Scheme {
    std::string name;
    std::string engine_prefix;
    ProtocolHandler handler;
};

Scheme scheme_of(std::pair<std::string, ProtocolHandler>& protocol) {
    return Scheme{protocol.first, "http://" + protocol.first + ".localhost/",
                  std::move(protocol.second)};
}

HttpHeaders utf8_headers(EngineHeaders const& headers) {
    HttpHeaders result;
    result.reserve(headers.size());
    for (auto const& [name, value] : headers) {
        result.push_back({win32::to_utf8(name), win32::to_utf8(value)});
    }
    return result;
}

// Reads 64 KiB chunks until a read fails or returns no bytes, keeping what was read so far, then
// releases the reference content() handed over; a null stream gives an empty body.
std::vector<std::uint8_t> read_stream(IStream* stream) {
    std::vector<std::uint8_t> bytes;
    if (!stream) {
        return bytes;
    }
    std::uint8_t chunk[65536];
    ULONG got = 0;
    while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    stream->Release();
    return bytes;
}

// Example: Content-Type text/html and Cache-Control no-store become "Content-Type:
// text/html\r\nCache-Control: no-store", with no trailing CR LF.
std::wstring header_block(HttpHeaders const& headers) {
    std::string block;
    for (auto const& header : headers) {
        if (!block.empty()) {
            block += "\r\n";
        }
        block += header.name + ": " + header.value;
    }
    return win32::to_wide(block);
}

// Any other status gets an empty reason phrase.
std::wstring reason_phrase(int status) {
    switch (status) {
    case 200:
        return L"OK";
    case 405:
        return L"Method Not Allowed";
    case 500:
        return L"Internal Server Error";
    default:
        return L"";
    }
}

// A request the page is waiting on, with what answering it takes. Lives on the loop thread.
struct PendingRequest {
    std::shared_ptr<EngineEnvironment> environment;
    // Shared with the read_body closure, so the body stays readable while either holds it.
    std::shared_ptr<EngineResourceRequest> request;
    std::unique_ptr<EngineDeferral> deferral;

    // SHCreateMemStream copies the bytes; make_response takes its own reference, so this one is
    // dropped at once. A failure at the stream, the response or set_response leaves the deferral
    // uncompleted.
    void answer(ProtocolResponse const& response) const {
        IStream* body =
            SHCreateMemStream(response.body.data(), static_cast<UINT>(response.body.size()));
        if (!body) {
            return;
        }
        auto made = environment->make_response(response.status, reason_phrase(response.status),
                                               header_block(response.headers), body);
        body->Release();
        if (made && request->set_response(std::move(*made))) {
            (void)deferral->complete();
        }
    }
};

// Answers on the loop thread whichever thread responds; dropped unanswered, it lets go of the
// request there too.
class Win32ProtocolResponder final : public ProtocolResponder {
public:
    Win32ProtocolResponder(std::shared_ptr<LoopTasks> tasks,
                           std::shared_ptr<PendingRequest const> pending)
        : m_tasks(std::move(tasks)), m_pending(std::move(pending)) {}

    // The exchange makes a responder answer at most once: a second call finds no pending request
    // and returns. The pending request moves into the loop task, so the answer is always given on
    // the loop thread.
    void respond(ProtocolResponse response) override {
        auto pending = std::exchange(m_pending, nullptr);
        if (!pending) {
            return;
        }
        m_tasks->run_on_loop([pending = std::move(pending), response = std::move(response)] {
            pending->answer(response);
        });
    }

private:
    std::shared_ptr<LoopTasks> m_tasks;
    std::shared_ptr<PendingRequest const> m_pending;
};

// OLE on the loop thread for the view's lifetime: the engine needs a single-threaded apartment.
class OleScope {
public:
    // OleInitialize returns S_FALSE when the thread already has OLE; that also succeeds and is
    // matched by OleUninitialize in the destructor, keeping the count balanced.
    static Result<std::unique_ptr<OleScope>> enter() {
        HRESULT const result = OleInitialize(nullptr);
        if (FAILED(result)) {
            return make_error("runtime error: failed to initialise OLE on the loop thread: " +
                              win32::error_from_hresult(result).message);
        }
        return std::unique_ptr<OleScope>(new OleScope());
    }
    ~OleScope() { OleUninitialize(); }
    OleScope(OleScope const&) = delete;
    OleScope& operator=(OleScope const&) = delete;

private:
    OleScope() = default;
};

// Example: {10,20,810,620} becomes x 10, y 20, width 800, height 600.
PixelRect pixel_rect(RECT rect) {
    return PixelRect{rect.left, rect.top, static_cast<std::uint32_t>(rect.right - rect.left),
                     static_cast<std::uint32_t>(rect.bottom - rect.top)};
}

class Win32WebView final : public WebView {
public:
    // OLE is entered before any engine call, and the tasks exist before start, since served
    // requests post to them. On failure the returned error destroys the partly started host.
    static Result<std::unique_ptr<Win32WebView>> create(WebEngine& engine, HWND parent,
                                                        WebViewOptions options) {
        auto ole = OleScope::enter();
        if (!ole) {
            return std::unexpected(ole.error());
        }
        auto tasks = LoopTasks::create();
        if (!tasks) {
            return std::unexpected(tasks.error());
        }
        std::unique_ptr<Win32WebView> host(
            new Win32WebView(parent, std::move(*ole), std::move(*tasks), options));
        if (auto started = host->start(engine, options); !started) {
            return std::unexpected(started.error());
        }
        return host;
    }

    // The subclass goes first so a resize during teardown cannot reach fit_to_client; closing the
    // view stops its handlers, which capture this, before the members are destroyed.
    ~Win32WebView() override {
        RemoveWindowSubclass(m_parent, on_parent_message, SUBCLASS_ID);
        if (m_view) {
            m_view->close();
        }
        m_tasks->close();
    }

    Win32WebView(Win32WebView const&) = delete;
    Win32WebView& operator=(Win32WebView const&) = delete;

    // Any navigation error is dropped.
    void navigate(std::string const& url) override { (void)m_view->navigate(win32::to_wide(url)); }

    // The script runs later on the loop thread, after this call returns, not immediately.
    void evaluate_script(std::string script) override {
        m_tasks->run_on_loop([this, script = std::move(script)] {
            (void)m_view->execute_script(win32::to_wide(script));
        });
    }

    std::string current_uri() const override { return win32::to_utf8(m_view->source()); }

    PixelRect bounds() const override { return pixel_rect(m_view->bounds()); }

    // The engine can open its inspector but offers no way to close it.
    void toggle_devtools() override { m_view->open_devtools(); }

private:
    static constexpr UINT_PTR SUBCLASS_ID = 1;

    // The handlers are moved out of options by reference, before start reads the rest of them:
    // data folder, scripts and address.
    Win32WebView(HWND parent, std::unique_ptr<OleScope> ole, std::shared_ptr<LoopTasks> tasks,
                 WebViewOptions& options)
        : m_parent(parent), m_ole(std::move(ole)), m_tasks(std::move(tasks)),
          m_on_message(std::move(options.on_message)),
          m_on_page_committed(std::move(options.on_page_committed)) {
        // options.on_messages_dropped stays unused: the engine queues posted messages in its own
        // processes, outside the shell's, so the shell never drops one to count.
        for (auto& protocol : options.protocols) {
            m_schemes.push_back(scheme_of(protocol));
        }
    }

    Result<void> start(WebEngine& engine, WebViewOptions const& options) {
        // While waiting, other window messages keep being dispatched, so the parent may be resized
        // before the view exists.
        auto environment = wait_for<std::shared_ptr<EngineEnvironment>>([&](auto done) {
            engine.create_environment({options.data_folder.wstring(), BROWSER_ARGUMENTS},
                                      std::move(done));
        });
        if (!environment) {
            return engine_failure(environment.error());
        }
        m_environment = std::move(*environment);
        auto view = wait_for<std::unique_ptr<EngineView>>(
            [&](auto done) { m_environment->create_view(m_parent, std::move(done)); });
        if (!view) {
            return engine_failure(view.error());
        }
        m_view = std::move(*view);
        // Sized before the subclass goes in, so any later WM_SIZE finds m_view set.
        fit_to_client();
        SetWindowSubclass(m_parent, on_parent_message, SUBCLASS_ID,
                          reinterpret_cast<DWORD_PTR>(this));
        // Filters and the request handler are in place before navigation, so the first page can
        // already load from the custom schemes.
        if (auto served = serve_schemes(); !served) {
            return served;
        }
        m_view->on_posted_message([this](std::wstring_view text, std::wstring_view source) {
            deliver_message(text, source);
        });
        m_view->on_document_replaced([this] {
            if (m_on_page_committed) {
                m_on_page_committed();
            }
        });
        if (auto added = add_scripts(options.startup_scripts); !added) {
            return added;
        }
        if (auto navigated = m_view->navigate(win32::to_wide(options.url)); !navigated) {
            return engine_failure(navigated.error());
        }
        return {};
    }

    Result<void> serve_schemes() {
        for (auto const& scheme : m_schemes) {
            if (auto added = m_view->add_resource_filter(win32::to_wide(scheme.engine_prefix));
                !added) {
                return engine_failure(added.error());
            }
        }
        m_view->on_resource_request([this](std::unique_ptr<EngineResourceRequest> request,
                                           std::unique_ptr<EngineDeferral> deferral) {
            serve(std::move(request), std::move(deferral));
        });
        return {};
    }

    // Every script is in place before the first navigation, window.ipc first.
    Result<void> add_scripts(std::vector<StartupScript> const& scripts) {
        // Each add is awaited in turn, so the engine receives the scripts in this order, which is
        // the order they run in each document.
        std::vector<std::wstring> texts{document_script(IPC_SCRIPT, InjectInto::MainFrame)};
        for (auto const& script : scripts) {
            texts.push_back(document_script(script.text, script.frames));
        }
        for (auto const& text : texts) {
            auto added = wait_for<void>(
                [&](auto done) { m_view->add_document_start_script(text, std::move(done)); });
            if (!added) {
                return engine_failure(added.error());
            }
        }
        return {};
    }

    void serve(std::unique_ptr<EngineResourceRequest> request,
               std::unique_ptr<EngineDeferral> deferral) {
        std::string const uri = win32::to_utf8(request->uri());
        for (auto const& scheme : m_schemes) {
            if (!uri.starts_with(scheme.engine_prefix)) {
                continue;
            }
            // held is shared by the read_body closure and the pending entry.
            auto held = owned_on_loop(std::move(request), m_tasks);
            ProtocolRequest protocol_request{
                .method = win32::to_utf8(held->method()),
                .uri = scheme.name + "://localhost/" + uri.substr(scheme.engine_prefix.size()),
                .headers = utf8_headers(held->headers()),
                // The body stays in the engine until the handler asks for it.
                .read_body = [held] { return read_stream(held->content()); },
            };
            // The deferral moves into the pending entry; only a responder's respond completes it.
            auto pending = owned_on_loop(std::make_unique<PendingRequest const>(PendingRequest{
                                             m_environment, held, std::move(deferral)}),
                                         m_tasks);
            scheme.handler(std::move(protocol_request),
                           std::make_unique<Win32ProtocolResponder>(m_tasks, std::move(pending)));
            return;
        }
    }

    // Both views are converted during the call, the only time they are valid.
    void deliver_message(std::wstring_view text, std::wstring_view source) {
        if (m_on_message) {
            std::string const message = win32::to_utf8(text);
            m_on_message(message, win32::to_utf8(source));
        }
    }

    // A failing GetClientRect leaves the bounds as they were.
    void fit_to_client() {
        RECT client{};
        if (GetClientRect(m_parent, &client)) {
            (void)m_view->set_bounds(client);
        }
    }

    // The parent handles the message first, so the client rectangle read afterwards reflects any
    // resize its own handling made.
    static LRESULT CALLBACK on_parent_message(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam, UINT_PTR, DWORD_PTR data) {
        LRESULT const result = DefSubclassProc(window, message, wparam, lparam);
        if (message == WM_SIZE || message == WM_DPICHANGED) {
            reinterpret_cast<Win32WebView*>(data)->fit_to_client();
        }
        return result;
    }

    HWND m_parent;
    // Declared ahead of the engine members, so OLE is left only after the view and environment are
    // released.
    std::unique_ptr<OleScope> m_ole;
    std::shared_ptr<LoopTasks> m_tasks;
    MessageHandler m_on_message;
    PageCommitted m_on_page_committed;
    std::vector<Scheme> m_schemes;
    std::shared_ptr<EngineEnvironment> m_environment;
    std::unique_ptr<EngineView> m_view;
};

} // namespace

// Only a Win32Window with a live handle can host; a missing runtime shows the dialog and fails
// before OLE or the engine is touched.
Result<std::unique_ptr<WebView>> create_web_view(Window& window, WebViewOptions options) {
    auto* host_window = dynamic_cast<Win32Window*>(&window);
    if (!host_window || !host_window->handle()) {
        return make_error("the window cannot host a web view");
    }
    WebEngine& engine = linked_web_engine();
    if (!engine.runtime_installed()) {
        show_runtime_missing_dialog();
        return make_error(
            "runtime error: Could not find the webview runtime, make sure it is installed");
    }
    auto view = Win32WebView::create(engine, host_window->handle(), std::move(options));
    if (!view) {
        return std::unexpected(view.error());
    }
    return std::unique_ptr<WebView>(std::move(*view));
}

} // namespace velmora::platform

#pragma once

#include "platform/error.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <objidl.h>
#include <windows.h>

// What the web view host needs of a browser engine, in the host's own terms. An adapter for the
// installed runtime implements it; the program links exactly one engine. Every call and every
// callback happens on the loop thread, which is a single-threaded apartment with OLE initialised;
// a completion may arrive before the call that asked for it returns, or later through the
// thread's message queue.
namespace velmora::platform {

using EngineHeaders = std::vector<std::pair<std::wstring, std::wstring>>;

// A response the environment made; it holds its body stream.
class EngineResponse {
public:
    virtual ~EngineResponse() = default;
};

// A request for an address under one of the view's resource filters.
class EngineResourceRequest {
public:
    virtual ~EngineResourceRequest() = default;
    virtual std::wstring method() const = 0;
    virtual std::wstring uri() const = 0;
    virtual EngineHeaders headers() const = 0;
    // The body as the page sent it, or null when it has none. Made only when asked for; the
    // caller releases it.
    virtual IStream* content() = 0;
    // Sent when the request's deferral completes.
    [[nodiscard]] virtual Result<void> set_response(std::unique_ptr<EngineResponse> response) = 0;
};

// Holds a resource request open after its handler has returned. Released without being
// completed, it leaves the request to the engine, which never answers it.
class EngineDeferral {
public:
    virtual ~EngineDeferral() = default;
    [[nodiscard]] virtual Result<void> complete() = 0;
};

using ResourceRequestHandler = std::function<void(std::unique_ptr<EngineResourceRequest> request,
                                                  std::unique_ptr<EngineDeferral> deferral)>;
// The posted text and the address of the page that posted it, valid during the call only.
using PostedMessageHandler = std::function<void(std::wstring_view text, std::wstring_view source)>;
// A new top-frame document replaced the old one.
using DocumentReplacedHandler = std::function<void()>;
using Completion = std::function<void(Result<void>)>;

// A page in a window's client area.
class EngineView {
public:
    virtual ~EngineView() = default;
    // Runs the script at the start of every later document, in every frame, in the order added.
    virtual void add_document_start_script(std::wstring const& script, Completion done) = 0;
    // Requests whose address begins with the prefix reach the resource-request handler.
    [[nodiscard]] virtual Result<void> add_resource_filter(std::wstring const& uri_prefix) = 0;
    virtual void on_resource_request(ResourceRequestHandler handler) = 0;
    // Messages posted through window.chrome.webview.postMessage by the top frame.
    virtual void on_posted_message(PostedMessageHandler handler) = 0;
    // Once for each load that commits a new top-frame document: the first load, a navigation, a
    // reload. Not for a move within the same document (a fragment, a history state).
    virtual void on_document_replaced(DocumentReplacedHandler handler) = 0;
    [[nodiscard]] virtual Result<void> navigate(std::wstring const& uri) = 0;
    // Runs the script in the top frame; its result is dropped.
    [[nodiscard]] virtual Result<void> execute_script(std::wstring const& script) = 0;
    // The top frame's address.
    virtual std::wstring source() const = 0;
    // The view's place in its window's client area, in physical pixels.
    [[nodiscard]] virtual Result<void> set_bounds(RECT bounds) = 0;
    virtual RECT bounds() const = 0;
    virtual void open_devtools() = 0;
    // After this no handler is called again.
    virtual void close() = 0;
};

// One engine instance with its data folder; it makes the views and their responses.
class EngineEnvironment {
public:
    virtual ~EngineEnvironment() = default;
    using ViewCreated = std::function<void(Result<std::unique_ptr<EngineView>>)>;
    // Makes a view filling nothing yet of `parent`; the view reports through `done`.
    virtual void create_view(HWND parent, ViewCreated done) = 0;
    // `headers` is a block of "Name: value" lines separated by CR LF. Takes a reference to the
    // body.
    [[nodiscard]] virtual Result<std::unique_ptr<EngineResponse>>
    make_response(int status, std::wstring const& reason, std::wstring const& headers,
                  IStream* body) = 0;
};

struct EnvironmentSettings {
    // The default installed runtime is used: there is no browser folder.
    std::wstring user_data_folder;
    std::wstring browser_arguments;
};

class WebEngine {
public:
    virtual ~WebEngine() = default;
    // Whether a runtime is installed for this user or for the machine.
    virtual bool runtime_installed() = 0;
    using EnvironmentCreated = std::function<void(Result<std::shared_ptr<EngineEnvironment>>)>;
    virtual void create_environment(EnvironmentSettings settings, EnvironmentCreated done) = 0;
};

// The engine this program was linked with.
WebEngine& linked_web_engine();

} // namespace velmora::platform

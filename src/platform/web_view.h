#pragma once

#include "platform/error.h"
#include "platform/window.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::platform {

enum class InjectInto { MainFrame, AllFrames };

// Runs at document start, before the page's own scripts, on every load.
struct StartupScript {
    std::string text;
    InjectInto frames = InjectInto::MainFrame;
};

struct HttpHeader {
    std::string name;
    std::string value;
    bool operator==(HttpHeader const&) const = default;
};
using HttpHeaders = std::vector<HttpHeader>;

// Reads a request's whole body; empty when it has none. Loop thread, while the request is
// unanswered.
using BodyReader = std::function<std::vector<std::uint8_t>()>;

// One request the page made on a custom scheme. The body is read only on demand: what a page
// sends is hostile until the request is known to come from the bridge, and the engine's own
// reading of some bodies is not safe.
struct ProtocolRequest {
    std::string method;
    std::string uri; // as the page asked for it, still percent-encoded
    HttpHeaders headers;
    BodyReader read_body;
};

struct ProtocolResponse {
    int status = 200;
    HttpHeaders headers;
    std::vector<std::uint8_t> body;
};

// Answers one protocol request, once. Any thread; the answer reaches the page through the loop.
// Dropped without an answer, the request is never answered, and the engine lets go of it and of
// its body.
class ProtocolResponder {
public:
    virtual ~ProtocolResponder() = default;
    virtual void respond(ProtocolResponse response) = 0;
};

// Loop thread.
using ProtocolHandler =
    std::function<void(ProtocolRequest request, std::unique_ptr<ProtocolResponder> responder)>;
// Message text as posted by the page, valid during the call only, and the page's address at that
// moment. Loop thread.
using MessageHandler = std::function<void(std::string_view message, std::string page_uri)>;
// How many posted messages the engine dropped unread because the page posted faster than the
// shell reads. Loop thread.
using DropHandler = std::function<void(std::size_t count)>;
// A new page took the main frame: its load committed (the first load, a navigation or a reload,
// not a move within the same document). Loop thread.
using PageCommitted = std::function<void()>;

struct WebViewOptions {
    // Holds the engine's own data and cache; must exist.
    std::filesystem::path data_folder;
    std::vector<StartupScript> startup_scripts;
    // Scheme name → handler.
    std::vector<std::pair<std::string, ProtocolHandler>> protocols;
    // Receives what the top frame's page posts through window.ipc; no sub-frame can post.
    // Null drops posted messages.
    MessageHandler on_message;
    // Null ignores the count.
    DropHandler on_messages_dropped;
    std::string url;
    // Null ignores page loads.
    PageCommitted on_page_committed;
};

// A web view filling a window's client area.
class WebView {
public:
    virtual ~WebView() = default;
    // Loop thread.
    virtual void navigate(std::string const& url) = 0;
    // Runs the script in the main frame; its result is dropped. Any thread: from another thread
    // it is queued to the loop.
    virtual void evaluate_script(std::string script) = 0;
    // Loop thread.
    virtual std::string current_uri() const = 0;
    // The web view's place in its window's client area, in physical pixels. Loop thread.
    virtual PixelRect bounds() const = 0;
    // Opens the web inspector when it is closed and closes it when it is open. Loop thread.
    virtual void toggle_devtools() = 0;
};

// Puts a web view into the window and starts loading `options.url`. The window must outlive it.
// Loop thread only.
[[nodiscard]] Result<std::unique_ptr<WebView>> create_web_view(Window& window,
                                                               WebViewOptions options);

} // namespace velmora::platform

// Drives the platform's web-view seam alone, for the end-to-end test of that seam: a window with a
// web view whose "probe" scheme answers from another thread, whose posted messages are printed and
// answered with a script evaluated from another thread, and two start-up scripts (main frame and
// all frames). Prints one line per observation on stdout. Usage: velmora-web-view-probe URL DATA
#include "platform/event_loop.h"
#include "platform/web_view.h"
#include "platform/window.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

using namespace velmora::platform;

// Closes the window when asked and ignores focus and destruction reports. The probe ends on a
// "done" message, not through this listener.
class Listener final : public WindowListener {
public:
    CloseResponse on_close_requested() override { return CloseResponse::Close; }
    void on_focus_changed(Focus) override {}
    void on_destroyed() override {}
};

// Flushes after each line so a test reading the pipe sees each observation when it happens, not
// when the buffer fills.
void say(std::string const& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Reads the body only when the platform supplied a reader. Without one, the echo carries an empty
// body. The bytes are copied into the string unchanged.
std::string body_text(ProtocolRequest const& request) {
    if (!request.read_body) {
        return "";
    }
    auto const bytes = request.read_body();
    return {bytes.begin(), bytes.end()};
}

// Echoes the method, URI, headers and body back as JSON. If a header name repeats, the echo keeps
// its last value. The answer comes from a detached thread 50 ms later, so the responder is used
// off the loop thread after the handler has returned. The thread owns the moved responder until it
// responds.
void answer_later(ProtocolRequest request, std::unique_ptr<ProtocolResponder> responder) {
    nlohmann::json headers = nlohmann::json::object();
    for (auto const& header : request.headers) {
        headers[header.name] = header.value;
    }
    nlohmann::json echo = {{"method", request.method},
                           {"uri", request.uri},
                           {"headers", headers},
                           {"body", body_text(request)}};
    say("request " + echo.dump());
    std::thread([echo, responder = std::move(responder)]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto const text = echo.dump();
        // The 201 status and X-Probe header let the page check that status and custom headers
        // arrive. The CORS headers let the page read the body and X-Probe.
        responder->respond(ProtocolResponse{
            .status = 201,
            .headers = {{"Content-Type", "application/json"},
                        {"X-Probe", "answered"},
                        {"Access-Control-Allow-Origin", "*"},
                        {"Access-Control-Expose-Headers", "X-Probe"}},
            .body = {text.begin(), text.end()},
        });
    }).detach();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: velmora-web-view-probe URL DATA-FOLDER\n", stderr);
        return 2;
    }
    std::string const url = argv[1];
    std::string const data_folder = argv[2];
    auto loop = create_event_loop();
    if (!loop) {
        std::fprintf(stderr, "%s\n", loop.error().message.c_str());
        return 1;
    }
    Listener listener;
    std::unique_ptr<Window> window;
    std::unique_ptr<WebView> web_view;
    // Read by the message and commit callbacks and by the evaluating threads. It is assigned right
    // after create_web_view returns, and those uses depend on it being set by then.
    WebView* view = nullptr;
    int const code = (*loop)->run([&] {
        WindowOptions window_options;
        window_options.title = "probe";
        window_options.inner_size = {800, 600};
        window = *create_window(window_options, listener);
        WebViewOptions options{
            .data_folder = data_folder,
            .startup_scripts = {{"window.probeMainFrame = true;", InjectInto::MainFrame},
                                {"window.probeAllFrames = true;", InjectInto::AllFrames}},
            .protocols = {{"probe", answer_later}},
            .on_message =
                [&](std::string_view message, std::string page_uri) {
                    // Reports the URI the platform gave for the posting page beside the view's
                    // current URI, so the test can compare them.
                    say("message " + nlohmann::json{{"text", std::string(message)},
                                                    {"page", page_uri},
                                                    {"current", view->current_uri()}}
                                         .dump());
                    // "done" ends the run. request_exit makes run return 0, after which main
                    // destroys the view and the window.
                    if (message == "done") {
                        (void)(*loop)->request_exit(0);
                        return;
                    }
                    // Evaluates from a fresh thread to exercise evaluate_script off the loop
                    // thread. The text is JSON-encoded so quotes or line breaks form a valid
                    // literal; for example, a"b becomes "a\"b".
                    std::thread([view, text = std::string(message)] {
                        view->evaluate_script("window.probeEvaluated(" +
                                              nlohmann::json(text).dump() + ");");
                    }).detach();
                },
            .on_messages_dropped = nullptr,
            .url = url,
            .on_page_committed = [&] { say("committed " + view->current_uri()); },
        };
        web_view = *create_web_view(*window, std::move(options));
        view = web_view.get();
        window->show();
    });
    // Destroys the view before the window it was created in.
    web_view.reset();
    window.reset();
    return code;
}

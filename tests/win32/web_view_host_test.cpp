// The web view host over the scripted engine: what it asks of the engine, and what the page's
// requests and messages become on the shell's side.
#include "desktop_required.h"
#include "platform/web_view.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/window_win32.h"

#include "message_pump.h"
#include "scripted_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace velmora::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using velmora::testing::Exchange;
using velmora::testing::pump_until;
using velmora::testing::ScriptedEngine;
using win32::to_wide;

// Keeps the window on every close request and ignores everything else.
class Listener final : public WindowListener {
public:
    CloseResponse on_close_requested() override { return CloseResponse::Keep; }
    void on_focus_changed(Focus) override {}
    void on_destroyed() override {}
};

// Collects what the host hands to the shell. Responders are held here so each test decides when a
// request is answered or dropped.
struct Received {
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<std::pair<ProtocolRequest, std::unique_ptr<ProtocolResponder>>> requests;
    // The thread of each page-load report.
    std::vector<DWORD> commits;
};

constexpr char URL[] = "https://workbench.velmora.example/app";

// received must outlive the view, since every callback captures it by reference. Both schemes
// share one handler that stores the request together with its responder.
WebViewOptions options_into(Received& received) {
    auto keep = [&received](ProtocolRequest request, std::unique_ptr<ProtocolResponder> responder) {
        received.requests.emplace_back(std::move(request), std::move(responder));
    };
    return WebViewOptions{
        .data_folder =
            std::filesystem::path(L"C:\\users\\agent\\AppData\\Local\\com.tessaly.pellamo-seat"),
        .startup_scripts = {{"first();", InjectInto::MainFrame},
                            {"every_frame();", InjectInto::AllFrames},
                            {"last(); // ends in a comment", InjectInto::MainFrame}},
        .protocols = {{"ipc", keep}, {"velmora", keep}},
        .on_message =
            [&received](std::string_view message, std::string page_uri) {
                received.messages.emplace_back(std::string(message), std::move(page_uri));
            },
        .on_messages_dropped = nullptr,
        .url = URL,
        .on_page_committed = [&received] { received.commits.push_back(GetCurrentThreadId()); },
    };
}

class Win32WebViewHost : public ::testing::Test {
protected:
    // The engine is shared across tests through ScriptedEngine::linked(), so its calls and
    // failures are cleared before the new window is made.
    void SetUp() override {
        engine().reset();
        WindowOptions options;
        options.title = "host";
        options.inner_size = {640, 400};
        auto window = Win32Window::create(options, m_listener);
        ASSERT_TRUE(window.has_value()) << window.error().message;
        m_window = std::move(*window);
    }

    static ScriptedEngine& engine() { return ScriptedEngine::linked(); }

    // On failure it records a non-fatal failure and returns null, so tests follow it with
    // ASSERT_TRUE(view).
    std::unique_ptr<WebView> make_view() {
        auto view = create_web_view(*m_window, options_into(received));
        EXPECT_TRUE(view.has_value()) << view.error().message;
        return view ? std::move(*view) : nullptr;
    }

    // Every page request carries the workbench Origin header, and the returned Exchange records
    // whether, how often and on which thread it was answered.
    std::shared_ptr<Exchange> page_request(std::wstring method, std::wstring uri,
                                           std::string body = {}) {
        return engine().view->request(std::move(method), std::move(uri),
                                      {{L"Origin", L"https://workbench.velmora.example"}},
                                      std::move(body));
    }

    Listener m_listener;
    std::unique_ptr<Win32Window> m_window;
    Received received;
};

TEST_F(Win32WebViewHost, AsksForTheEnvironmentTheViewTheSchemesAndEveryScriptBeforeNavigating) {
    auto view = make_view();
    ASSERT_TRUE(view);
    ASSERT_TRUE(engine().settings);
    EXPECT_EQ(engine().settings->user_data_folder,
              L"C:\\users\\agent\\AppData\\Local\\com.tessaly.pellamo-seat");
    EXPECT_EQ(engine().settings->browser_arguments,
              L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");
    EXPECT_THAT(engine().calls,
                ElementsAre("runtime_installed", "create_environment", "create_view",
                            "add_resource_filter http://ipc.localhost/",
                            "add_resource_filter http://velmora.localhost/", "on_resource_request",
                            "on_posted_message", "on_document_replaced",
                            "add_document_start_script", "add_document_start_script",
                            "add_document_start_script", "add_document_start_script",
                            std::string("navigate ") + URL));
    EXPECT_EQ(engine().view->parent, m_window->handle());

    // Four scripts: the host's own bridge first, then the three from the options in their given
    // order.
    auto const& scripts = engine().view->scripts;
    ASSERT_EQ(scripts.size(), 4u);
    // The frozen window.ipc comes first, kept to the top frame like every main-frame script.
    EXPECT_TRUE(scripts[0].starts_with(L"if (window.top === window) {\n"));
    EXPECT_THAT(win32::to_utf8(scripts[0]), HasSubstr("window.chrome && window.chrome.webview"));
    EXPECT_THAT(win32::to_utf8(scripts[0]), HasSubstr("Object.freeze({ postMessage })"));
    // Main-frame scripts are wrapped in a top-frame check, while all-frames scripts go in
    // unchanged.
    EXPECT_EQ(scripts[1], L"if (window.top === window) {\nfirst();\n}\n");
    EXPECT_EQ(scripts[2], L"every_frame();");
    // A closing line comment cannot swallow the brace.
    EXPECT_EQ(scripts[3], L"if (window.top === window) {\nlast(); // ends in a comment\n}\n");
    EXPECT_EQ(view->current_uri(), URL);
}

TEST_F(Win32WebViewHost, AnEngineFailureEndsCreationWithTheEnginesMessage) {
    struct Case {
        // A pointer to the engine member to set, so one loop fails each stage in turn.
        std::optional<std::string> ScriptedEngine::*failure;
        char const* last_call;
    };
    Case const cases[] = {
        {&ScriptedEngine::environment_failure, "create_environment"},
        {&ScriptedEngine::view_failure, "create_view"},
        {&ScriptedEngine::script_failure, "add_document_start_script"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.last_call);
        engine().reset();
        engine().*c.failure = "the engine refused (os error -2147024891)";
        auto view = create_web_view(*m_window, options_into(received));
        ASSERT_FALSE(view.has_value());
        // The engine's message is passed through unchanged, after a runtime error prefix.
        EXPECT_EQ(view.error().message, "runtime error: the engine refused (os error -2147024891)");
        ASSERT_FALSE(engine().calls.empty());
        // When the last call is close, the failing call is the one just before it; otherwise it is
        // the last call.
        EXPECT_EQ(engine().calls.back() == "close" ? engine().calls.end()[-2]
                                                   : engine().calls.back(),
                  c.last_call);
    }
}

TEST_F(Win32WebViewHost, RequestsReachTheirHandlerInTheSchemesOwnFormWithTheBodyLeftUnread) {
    auto view = make_view();
    ASSERT_TRUE(view);
    auto const asset = page_request(L"GET", L"http://velmora.localhost/index.html?x=1#top");
    // %3A and %7C stay encoded in the URI handed on, and the body's embedded NUL survives because
    // the body is built with an explicit length of 7.
    auto const call = page_request(L"POST", L"http://ipc.localhost/plugin%3Awindow%7Cshow",
                                   std::string("{\"a\":\0}", 7));
    // An https request matches no filter, so no handler sees it and the host leaves it unanswered.
    auto const outside = page_request(L"GET", L"https://workbench.velmora.example/app.js");
    ASSERT_EQ(received.requests.size(), 2u);

    auto& [asset_request, asset_responder] = received.requests[0];
    EXPECT_EQ(asset_request.method, "GET");
    EXPECT_EQ(asset_request.uri, "velmora://localhost/index.html?x=1#top");
    EXPECT_EQ(asset_request.headers,
              (HttpHeaders{{"Origin", "https://workbench.velmora.example"}}));
    EXPECT_TRUE(asset_request.read_body().empty());

    auto& [call_request, call_responder] = received.requests[1];
    EXPECT_EQ(call_request.uri, "ipc://localhost/plugin%3Awindow%7Cshow");
    // The body stays unread inside the engine until read_body is called.
    EXPECT_FALSE(call->body_read) << "the body was taken before the handler asked for it";
    auto const body = call_request.read_body();
    EXPECT_EQ(std::string(body.begin(), body.end()), std::string("{\"a\":\0}", 7));
    EXPECT_TRUE(call->body_read);
    EXPECT_FALSE(outside->answered);
}

TEST_F(Win32WebViewHost, AnAnswerFromAnyThreadCompletesOnceOnTheLoopThread) {
    auto view = make_view();
    ASSERT_TRUE(view);
    auto const exchange = page_request(L"POST", L"http://ipc.localhost/cmd");
    ASSERT_EQ(received.requests.size(), 1u);
    auto responder = std::move(received.requests[0].second);
    // Two answers given on a worker thread; only the first may complete the exchange.
    std::thread([&responder] {
        responder->respond(ProtocolResponse{
            .status = 500,
            .headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}},
            .body = {'n', 'o', '\0', 'p'},
        });
        responder->respond(ProtocolResponse{});
    }).join();
    // Nothing completes on the worker; completion waits until the loop runs.
    EXPECT_FALSE(exchange->answered) << "answered off the loop thread";
    ASSERT_TRUE(pump_until([&] { return exchange->completions > 0; }));
    // Pumping longer would let a second completion appear; the count must stay at one.
    velmora::testing::pump_messages(100);
    EXPECT_EQ(exchange->completions, 1);
    EXPECT_EQ(exchange->completed_on, GetCurrentThreadId());
    EXPECT_EQ(exchange->status, 500);
    // The reason phrase is derived from status 500.
    EXPECT_EQ(exchange->reason, L"Internal Server Error");
    // Headers are joined with CRLF, with no trailing separator.
    EXPECT_EQ(exchange->headers, L"Content-Type: text/plain\r\nAccess-Control-Allow-Origin: *");
    EXPECT_EQ(exchange->body, (std::vector<std::uint8_t>{'n', 'o', '\0', 'p'}));
}

TEST_F(Win32WebViewHost, ADroppedResponderCompletesNothingAndLetsTheRequestGoOnTheLoopThread) {
    auto view = make_view();
    ASSERT_TRUE(view);
    auto const here = page_request(L"POST", L"http://ipc.localhost/a");
    auto const there = page_request(L"POST", L"http://ipc.localhost/b");
    ASSERT_EQ(received.requests.size(), 2u);
    // Dropping a responder on the loop thread lets the request go at once.
    received.requests[0].second.reset();
    EXPECT_TRUE(here->let_go);
    // Dropped on another thread, the responder's release only takes effect once the loop is
    // pumped.
    std::thread([responder = std::move(received.requests[1].second)]() mutable {
        responder.reset();
    }).join();
    // Clears the emptied responder slots.
    received.requests.clear();
    ASSERT_TRUE(pump_until([&] { return there->let_go; }));
    for (auto const& exchange : {here, there}) {
        EXPECT_FALSE(exchange->answered);
        EXPECT_EQ(exchange->completions, 0);
    }
}

TEST_F(Win32WebViewHost, PostedMessagesKeepTheirTextAndSourceAndEndWithTheView) {
    auto view = make_view();
    ASSERT_TRUE(view);
    auto& page = *engine().view;
    // Thirteen UTF-16 units with an embedded NUL, followed by a lone high surrogate.
    std::wstring const text = std::wstring(L"{\"cmd\":\"坐席\0\"}", 13) + L"\xD800";
    page.post_message(text);
    std::thread([&page] { page.post_message_later(L"from another thread"); }).join();
    ASSERT_TRUE(pump_until([&] { return received.messages.size() == 2; }));
    // The 17 bytes of text, NUL included, survive, and the lone surrogate becomes U+FFFD, encoded
    // as EF BF BD.
    EXPECT_EQ(received.messages[0].first, std::string("{\"cmd\":\"坐席\0\"}", 17) + "\xEF\xBF\xBD");
    // Each message reports the page it came from, here the URL that was navigated to.
    EXPECT_EQ(received.messages[0].second, URL);
    EXPECT_EQ(received.messages[1].first, "from another thread");

    // A message that is still queued when the view goes must reach nobody.
    page.post_message_later(L"after the view is gone");
    view.reset();
    velmora::testing::pump_messages(100);
    EXPECT_EQ(received.messages.size(), 2u);
}

TEST_F(Win32WebViewHost, ANewDocumentIsReportedOnceOnTheLoopThreadAndAMoveWithinOneIsNot) {
    auto view = make_view();
    ASSERT_TRUE(view);
    auto& page = *engine().view;
    // Runs the step, pumps, and returns how many page loads have been reported so far.
    auto reports_after = [&](auto step) {
        step();
        velmora::testing::pump_messages(100);
        return received.commits.size();
    };
    // The initial navigation counts as the first load.
    EXPECT_EQ(reports_after([] {}), 1u) << "the first load";
    EXPECT_EQ(reports_after([&] { view->navigate("https://workbench.velmora.example/queue"); }),
              2u);
    EXPECT_EQ(reports_after([&] { page.reload(); }), 3u);
    // A fragment move adds no report but still updates current_uri.
    EXPECT_EQ(reports_after([&] {
                  page.move_within_document(L"https://workbench.velmora.example/queue#call-7");
              }),
              3u);
    EXPECT_EQ(view->current_uri(), "https://workbench.velmora.example/queue#call-7");
    EXPECT_THAT(received.commits, ::testing::Each(GetCurrentThreadId()));

    // A load that commits after the view is gone reaches nobody.
    page.reload();
    view.reset();
    velmora::testing::pump_messages(100);
    EXPECT_EQ(received.commits.size(), 3u);
}

TEST_F(Win32WebViewHost, ScriptsFromAnyThreadRunOnTheLoopThreadAndStopWithTheView) {
    auto view = make_view();
    ASSERT_TRUE(view);
    auto& page = *engine().view;
    // On the loop thread the script runs at once.
    view->evaluate_script("here()");
    EXPECT_THAT(page.executed, ElementsAre(L"here()"));
    std::thread([&view] { view->evaluate_script("from_a_worker()"); }).join();
    // From a worker the script is only queued, so it has not run yet.
    EXPECT_EQ(page.executed.size(), 1u);
    ASSERT_TRUE(pump_until([&] { return page.executed.size() == 2; }));
    EXPECT_EQ(page.executed[1], L"from_a_worker()");

    // Queued just before the view is destroyed; the engine's last call is close, and the pump
    // afterwards gives the queued script its chance.
    std::thread([&view] { view->evaluate_script("too_late()"); }).join();
    view.reset();
    EXPECT_TRUE(engine().calls.back() == "close");
    velmora::testing::pump_messages(100);
}

TEST_F(Win32WebViewHost, BoundsFollowTheClientAreaThroughResizes) {
    auto view = make_view();
    ASSERT_TRUE(view);
    auto client = [&] {
        RECT rect{};
        GetClientRect(m_window->handle(), &rect);
        // The client rectangle's origin is (0, 0), so its right and bottom are the width and
        // height.
        return PixelRect{0, 0, static_cast<std::uint32_t>(rect.right),
                         static_cast<std::uint32_t>(rect.bottom)};
    };
    EXPECT_EQ(view->bounds(), client());
    EXPECT_GT(view->bounds().width, 0u);
    // Only the size changes; 900 is the outer width, so the client area grows past 640.
    SetWindowPos(m_window->handle(), nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
    velmora::testing::pump_messages();
    EXPECT_EQ(view->bounds(), client());
    EXPECT_GT(view->bounds().width, 640u);
}

TEST_F(Win32WebViewHost, DevtoolsOpenThroughTheEngine) {
    auto view = make_view();
    ASSERT_TRUE(view);
    view->toggle_devtools();
    EXPECT_EQ(engine().calls.back(), "open_devtools");
}

} // namespace
} // namespace velmora::platform

// Drives the platform's window and screen seams alone, for the end-to-end test of their queries:
// a window with a web view, answering commands read from stdin, one per line, with one JSON line
// on stdout: "query" (the window's geometry, attributes, title and theme, the web view's place,
// the monitors and the pointer), "maximise", "unmaximise" and "quit".
// Usage: velmora-window-seam-probe DATA-FOLDER
#include "platform/event_loop.h"
#include "platform/screen.h"
#include "platform/web_view.h"
#include "platform/window.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace {

using namespace velmora::platform;
using nlohmann::json;

// Lets a close request close the window. The probe itself ends only on "quit" or at the end of
// stdin.
class Listener final : public WindowListener {
public:
    CloseResponse on_close_requested() override { return CloseResponse::Close; }
    void on_focus_changed(Focus) override {}
    void on_destroyed() override {}
};

void say(json const& line) {
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
}

// Writes a rectangle as an array [x, y, width, height]; for example, a window at 200,150 sized
// 640×480 gives [200,150,640,480].
json rect_json(PixelRect const& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

// Gathers the window, web-view, monitor and pointer state into one object. It runs inside a task
// posted to the loop.
json describe(Window const& window, WebView const& web_view) {
    auto const attributes = window.attributes();
    json monitors = json::array();
    for (auto const& monitor : velmora::platform::monitors()) {
        // A monitor without a name reports null.
        monitors.push_back({{"name", monitor.name ? json(*monitor.name) : json(nullptr)},
                            {"bounds", rect_json(monitor.bounds)},
                            {"work_area", rect_json(monitor.work_area)},
                            {"scale", monitor.scale},
                            {"primary", monitor.primary}});
    }
    // If the pointer position cannot be read, the error message takes the place of the [x, y]
    // pair.
    auto const cursor = cursor_position();
    auto const theme = window.theme();
    // The theme reads "none" when the window reports no theme.
    return {
        {"inner", rect_json(window.inner_rect())},
        {"outer", rect_json(window.outer_rect())},
        {"scale", window.scale_factor()},
        {"title", window.title()},
        {"theme", !theme                  ? "none"
                  : *theme == Theme::Dark ? "dark"
                                          : "light"},
        {"visible", window.is_visible()},
        {"decorated", attributes.decorated},
        {"resizable", attributes.resizable},
        {"closable", attributes.closable},
        {"enabled", attributes.enabled},
        {"maximised", attributes.maximised},
        {"fullscreen", attributes.fullscreen},
        {"always_on_top", attributes.always_on_top},
        {"web_view", rect_json(web_view.bounds())},
        {"monitors", monitors},
        {"cursor", cursor ? json{cursor->x, cursor->y} : json(cursor.error().message)},
    };
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: velmora-window-seam-probe DATA-FOLDER\n", stderr);
        return 2;
    }
    auto loop = create_event_loop();
    if (!loop) {
        std::fprintf(stderr, "%s\n", loop.error().message.c_str());
        return 1;
    }
    Listener listener;
    std::unique_ptr<Window> window;
    std::unique_ptr<WebView> web_view;
    int const code = (*loop)->run([&] {
        WindowOptions options;
        // The non-ASCII title lets the query check that a UTF-8 title comes back intact.
        options.title = "窗口 probe";
        options.inner_size = {640, 480};
        options.outer = PixelRect{200, 150, 0, 0};
        window = *create_window(options, listener);
        WebViewOptions web_view_options;
        web_view_options.data_folder = argv[1];
        web_view_options.url = "about:blank";
        web_view = *create_web_view(*window, std::move(web_view_options));
        window->show();
        // Tells the test the window is up and commands may be sent.
        say({{"shown", true}});
        // Reads stdin off the loop thread and posts each line to the loop, so the window and view
        // are used on the loop's thread. The line is captured by value because getline reuses the
        // string.
        std::thread([&] {
            for (std::string line; std::getline(std::cin, line);) {
                (void)(*loop)->post([&, line] {
                    // Lines other than the three commands, including "quit", produce no output.
                    if (line == "query") {
                        say(describe(*window, *web_view));
                    } else if (line == "maximise" || line == "unmaximise") {
                        // Both commands go through one call, and the line itself decides the flag.
                        window->set_maximised(line == "maximise");
                        say({{"done", line}});
                    }
                });
                // After "quit" or the end of input, the thread stops reading and requests exit
                // with code 0.
                if (line == "quit") {
                    break;
                }
            }
            (void)(*loop)->request_exit(0);
        }).detach();
    });
    // Destroys the view before the window it lives in.
    web_view.reset();
    window.reset();
    return code;
}

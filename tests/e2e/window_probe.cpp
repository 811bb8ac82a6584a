// Drives the platform's window seam alone, for the end-to-end test of what a window reports: a
// window titled "window probe" whose listener prints one JSON line per report on stdout. A close
// request ends the probe. Usage: velmora-window-probe
#include "platform/event_loop.h"
#include "platform/window.h"

#include <cstdio>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using namespace velmora::platform;
using nlohmann::json;

// Prints one JSON object per line and flushes, so each report reaches the reader as it happens.
void say(json const& report) {
    std::printf("%s\n", report.dump().c_str());
    std::fflush(stdout);
}

class Listener final : public WindowListener {
public:
    explicit Listener(EventLoop& loop) : m_loop(loop) {}
    // Keeps the window and asks the loop to exit instead, so the window is destroyed by main after
    // run returns, not by the close itself.
    CloseResponse on_close_requested() override {
        say({{"report", "close"}});
        (void)m_loop.request_exit(0);
        return CloseResponse::Keep;
    }
    void on_focus_changed(Focus focus) override {
        say({{"report", "focus"}, {"focused", focus == Focus::Gained}});
    }
    void on_moved(PixelPosition position) override {
        say({{"report", "moved"}, {"x", position.x}, {"y", position.y}});
    }
    void on_resized(PixelSize size) override {
        say({{"report", "resized"}, {"width", size.width}, {"height", size.height}});
    }
    void on_scale_changed(double scale, PixelSize size) override {
        say({{"report", "scale"},
             {"scale", scale},
             {"width", size.width},
             {"height", size.height}});
    }
    void on_theme_changed(Theme theme) override {
        say({{"report", "theme"}, {"dark", theme == Theme::Dark}});
    }
    void on_destroyed() override { say({{"report", "destroyed"}}); }

private:
    // Refers to the loop created in main, which outlives this listener.
    EventLoop& m_loop;
};

} // namespace

int main() {
    auto loop = create_event_loop();
    if (!loop) {
        std::fprintf(stderr, "%s\n", loop.error().message.c_str());
        return 1;
    }
    // Built only after the loop was created, because it holds a reference to that loop.
    Listener listener(**loop);
    std::unique_ptr<Window> window;
    int const code = (*loop)->run([&] {
        WindowOptions options;
        options.title = "window probe";
        options.inner_size = {400, 300};
        options.outer = PixelRect{100, 100, 0, 0};
        window = *create_window(options, listener);
        window->show();
    });
    // Destroys the window only after the loop has stopped.
    window.reset();
    return code;
}

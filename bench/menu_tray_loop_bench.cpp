// Time the menu and tray plugins spend on the loop thread, apart from the time their workers take.
// Each iteration runs the queued worker tasks untimed and the queued loop tasks timed.
#include "plugins/core/menu_plugin.h"
#include "plugins/core/tray_plugin.h"

#include <benchmark/benchmark.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using namespace velmora;
using nlohmann::json;

// Accepts every menu call and does nothing, so no native menu is built and the timing stays within
// the plugin's own code.
class NullMenu final : public platform::Menu {
public:
    Result<void> append(platform::MenuItemOptions const&) override { return {}; }
    Result<void> set_entries(std::vector<platform::MenuEntry> const&) override { return {}; }
    Result<void> pop_up(platform::Window&, std::optional<platform::Point>) override { return {}; }
};

// Swallows every tray call; set_image succeeds without keeping the image, so no native icon upload
// is included in the timed loop share.
class NullTrayIcon final : public platform::TrayIcon {
public:
    Result<void> set_image(platform::RgbaImage const&) override { return {}; }
    void set_tooltip(std::string const&) override {}
    void set_menu(platform::Menu*) override {}
    void pop_up_menu() override {}
    void set_visible(bool) override {}
};

// Hands out the null menu and tray icon. native_window answers null for every label, and the menu
// icon size is fixed at 16.
class NullDesktop final : public runtime::DesktopServices {
public:
    Result<std::unique_ptr<platform::Menu>> create_menu(platform::MenuActivated) override {
        return std::make_unique<NullMenu>();
    }
    Result<std::unique_ptr<platform::TrayIcon>> create_tray_icon(platform::TrayReport) override {
        return std::make_unique<NullTrayIcon>();
    }
    platform::Window* native_window(std::string_view) override { return nullptr; }
    std::uint32_t menu_icon_size() const override { return 16; }
};

// Keeps only the most recent answer. ask reads it after the queues are drained, when the plugin
// has responded.
class NullResponder final : public runtime::Responder {
public:
    void respond(runtime::InvokeAnswer answer) override { last = std::move(answer); }
    std::optional<runtime::InvokeAnswer> last;
};

// Workers and loop as two queues, so that the loop's share can be timed alone.
class TimedContext final : public runtime::AppContext {
public:
    config::AppDescription const& description() const override { return m_description; }
    config::PackageDetails const& package() const override { return m_package; }
    // Worker tasks are only queued here. drain runs them outside the timed span.
    void spawn(std::function<void()> task) override { m_workers.push_back(std::move(task)); }
    // Every channel request is refused.
    Result<std::shared_ptr<runtime::Channel>> channel(json const&, std::string const&) override {
        return make_error("no channels here");
    }
    runtime::DesktopServices& desktop() override { return m_desktop; }
    runtime::Backend const& backend() const override { return m_backend; }
    std::vector<std::shared_ptr<runtime::Window>> windows() const override { return {}; }
    // Loop tasks are queued rather than run, so drain can time them apart from the workers.
    Result<void> run_on_loop(std::function<void()> task) override {
        m_loop.push_back(std::move(task));
        return {};
    }

    // Runs everything queued; answers the seconds the loop's tasks took.
    double drain() {
        double loop_seconds = 0;
        // Drain repeats while either queue holds tasks, because a worker may queue a loop task and
        // a loop task may spawn a worker. In each round every worker runs first, then the loop
        // batch runs under the clock.
        while (!m_workers.empty() || !m_loop.empty()) {
            run_all(m_workers);
            auto const start = std::chrono::steady_clock::now();
            run_all(m_loop);
            loop_seconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        return loop_seconds;
    }

private:
    // Pops each task before calling it, so a task that queues onto the same deque is run in the
    // same pass.
    static void run_all(std::deque<std::function<void()>>& tasks) {
        while (!tasks.empty()) {
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }

    config::AppDescription m_description;
    config::PackageDetails m_package;
    NullDesktop m_desktop;
    runtime::Backend m_backend;
    std::deque<std::function<void()>> m_workers;
    std::deque<std::function<void()>> m_loop;
};

struct Plugins {
    // Declared before the plugins, so the context exists when the constructor hands it to
    // initialize.
    TimedContext context;
    std::shared_ptr<runtime::ResourceTable> resources = std::make_shared<runtime::ResourceTable>();
    plugins::MenuPlugin menu{resources};
    plugins::TrayPlugin tray{resources};

    // Initialize results are discarded; a failed start only shows up later as a failed answer.
    Plugins() {
        (void)menu.initialize(context);
        (void)tray.initialize(context);
    }

    // The answer, and the seconds its call held the loop.
    std::pair<runtime::InvokeAnswer, double> ask(runtime::Plugin& plugin, std::string command,
                                                 json arguments) {
        // Shared so the invocation can hold the responder while ask keeps its own handle to read
        // last.
        auto responder = std::make_shared<NullResponder>();
        runtime::Invocation call;
        call.command = std::move(command);
        call.body = std::move(arguments);
        call.window_label = call.webview_label = "main";
        call.responder = responder;
        plugin.handle(call);
        // Only loop-task seconds are returned. The work plugin.handle does synchronously before
        // this point is not counted.
        double const seconds = context.drain();
        return {*responder->last, seconds};
    }

    // Expects a successful JSON answer carrying an unsigned "rid" member.
    std::uint32_t rid_of(runtime::InvokeAnswer const& answer) {
        return json::parse(std::get<runtime::JsonText>(*answer).text)["rid"].get<std::uint32_t>();
    }
};

// A submenu that holds `copies` of the one below it, `levels` deep, over one item; appended to a
// menu. Reports the append's time on the loop and whether it was taken.
void BM_AppendSharedSubmenu(benchmark::State& state) {
    // The nesting depth, from 2 to 7 as set by DenseRange below.
    auto const levels = state.range(0);
    for (auto _ : state) {
        // A fresh set of plugins and resources each iteration, so menus built earlier do not pile
        // up.
        Plugins plugins;
        auto inner = plugins.rid_of(
            plugins.ask(plugins.menu, "new", {{"kind", "MenuItem"}, {"options", {{"text", "x"}}}})
                .first);
        // Each level is a submenu holding ten copies of the one below, so the single item is
        // reached 10^levels times. Two levels give 100 paths and seven give 10,000,000.
        for (std::int64_t level = 0; level < levels; ++level) {
            json const items(std::vector<std::uint32_t>(10, inner));
            inner = plugins.rid_of(plugins
                                       .ask(plugins.menu, "new",
                                            {{"kind", "Submenu"}, {"options", {{"items", items}}}})
                                       .first);
        }
        auto const menu =
            plugins.rid_of(plugins.ask(plugins.menu, "new", {{"kind", "Menu"}}).first);
        auto const [answer, seconds] =
            plugins.ask(plugins.menu, "append", {{"rid", menu}, {"items", {inner}}});
        state.SetIterationTime(seconds);
        // 1 when the append succeeded, 0 when the plugin answered with an error.
        state.counters["taken"] = answer ? 1 : 0;
    }
}
// One iteration per depth, because each iteration builds the whole tree. Manual time reports only
// the loop seconds passed to SetIterationTime.
BENCHMARK(BM_AppendSharedSubmenu)
    ->DenseRange(2, 7)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A side × side RGBA PNG of a gradient, compressed as PNG writers do.
std::vector<std::uint8_t> gradient_png(int side) {
    // Each pixel is R = x, G = y, B = x ^ y, each cut to 8 bits, with A = 255. For example, x =
    // 300 and y = 5 give R = 44, G = 5, B = 41.
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                         static_cast<std::uint8_t>(x ^ y), 255});
        }
    }
    int length = 0;
    // The row stride is side × 4 bytes. The buffer stb returns is copied, then released with its
    // own free macro.
    unsigned char* png = stbi_write_png_to_mem(pixels.data(), side * 4, side, side, 4, &length);
    std::vector<std::uint8_t> file(png, png + length);
    STBIW_FREE(png);
    return file;
}

// A 4096 × 4096 PNG file, the largest image allowed, given by path to each icon route;
// the time the route holds the loop.
void icon_from_path(benchmark::State& state, char const* route) {
    // The process id in the name keeps concurrent runs from writing the same file.
    auto const path = std::filesystem::temp_directory_path() /
                      ("velmora-bench-icon-" + std::to_string(::getpid()) + ".png");
    {
        // Written inside a block, so the stream is closed and flushed before any route reads the
        // file.
        auto const png = gradient_png(4096);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<char const*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
    }
    std::string const which = route;
    for (auto _ : state) {
        Plugins plugins;
        std::pair<runtime::InvokeAnswer, double> asked{runtime::InvokeAnswer{}, 0};
        // The route text picks the call. Any text not matched earlier, including "menu|set_icon",
        // takes the last branch.
        if (which == "tray|new") {
            asked = plugins.ask(plugins.tray, "new", {{"options", {{"icon", path.string()}}}});
        } else if (which == "tray|set_icon") {
            // The tray and the menu item are first made without an icon. Because asked is then
            // overwritten, only the set_icon call's loop time is reported.
            auto const tray =
                plugins.rid_of(plugins.ask(plugins.tray, "new", json::object()).first);
            asked = plugins.ask(plugins.tray, "set_icon", {{"rid", tray}, {"icon", path.string()}});
        } else if (which == "menu|new") {
            asked = plugins.ask(plugins.menu, "new",
                                {{"kind", "Icon"}, {"options", {{"icon", path.string()}}}});
        } else {
            auto const item =
                plugins.rid_of(plugins.ask(plugins.menu, "new", {{"kind", "Icon"}}).first);
            asked = plugins.ask(plugins.menu, "set_icon", {{"rid", item}, {"icon", path.string()}});
        }
        // Only the icon call's loop seconds count toward the iteration.
        state.SetIterationTime(asked.second);
        state.counters["taken"] = asked.first ? 1 : 0;
    }
    // Deleted once, after every iteration of this route has read it.
    std::filesystem::remove(path);
}
// Three iterations per route, each on a new set of plugins.
BENCHMARK_CAPTURE(icon_from_path, tray_new, "tray|new")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(icon_from_path, tray_set_icon, "tray|set_icon")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(icon_from_path, menu_new, "menu|new")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(icon_from_path, menu_set_icon, "menu|set_icon")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The shell with the scripted engine in place of the runtime, for the end-to-end test. Once the
// view navigates, the engine plays the page: a GET of the local asset, a bridge call from the
// remote origin with the right and with a wrong key, and the same call as a posted message from
// another thread. What the page gets is written to the error stream as "page: …" lines. Its tray
// icon knows where it is, which Wine cannot tell, and says when it leaves the notification area:
// Wine takes an icon away with its window, so the end of the process alone would hide a missing
// removal.

#include "bridge/bridge_host.h"
#include "platform/win32/text_win32.h"
#include "platform/win32/tray_win32.h"
#include "scripted_engine.h"
#include "shell_main.h"

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

using velmora::platform::win32::to_utf8;
using velmora::testing::Exchange;
using velmora::testing::ScriptedView;

std::uint32_t fnv1a(std::vector<std::uint8_t> const& bytes) {
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t byte : bytes) {
        hash = (hash ^ byte) * 16777619u;
    }
    return hash;
}

void report(char const* what, Exchange const& exchange) {
    std::string headers = to_utf8(exchange.headers);
    for (auto& c : headers) {
        c = c == '\r' ? '|' : c == '\n' ? '|' : c;
    }
    std::fprintf(stderr,
                 "page: %s status=%d completions=%d headers=%s size=%zu hash=%08x body=%.*s\n",
                 what, exchange.status, exchange.completions, headers.c_str(), exchange.body.size(),
                 static_cast<unsigned>(fnv1a(exchange.body)),
                 static_cast<int>(std::min<std::size_t>(exchange.body.size(), 200)),
                 reinterpret_cast<char const*>(exchange.body.data()));
    std::fflush(stderr);
}

std::shared_ptr<Exchange> call_show(ScriptedView& page, std::wstring const& key) {
    return page.request(L"POST", L"http://ipc.localhost/plugin%3Awindow%7Cshow",
                        {{L"Origin", L"https://workbench.velmora.example"},
                         {L"Content-Type", L"application/json"},
                         {L"Velmora-Callback", L"1"},
                         {L"Velmora-Error", L"2"},
                         {L"Velmora-Invoke-Key", key}},
                        "{}");
}

void play_page(ScriptedView& page) {
    std::wstring const key =
        velmora::platform::win32::to_wide(velmora::testing::invoke_key_in(page.scripts));
    auto const asset = page.request(L"GET", L"http://velmora.localhost/", {});
    auto const refused = call_show(page, key);
    auto const wrong = call_show(page, L"-wrong-key-of-twenty");
    velmora::testing::pump_until([&] { return asset->completions && refused->completions; });
    report("asset", *asset);
    report("refused", *refused);
    std::fprintf(stderr, "page: wrong-key answered=%d let_go=%d\n", wrong->answered, wrong->let_go);

    std::string const message = "{\"cmd\":\"plugin:window|show\",\"callback\":3,\"error\":4,"
                                "\"payload\":{},\"options\":{},\"__VELMORA_INVOKE_KEY__\":\"" +
                                to_utf8(key) + "\"}";
    std::thread([&page, text = velmora::platform::win32::to_wide(message)] {
        page.post_message_later(text);
    }).join();
    velmora::testing::pump_until([&] { return !page.executed.empty(); });
    for (auto const& script : page.executed) {
        std::fprintf(stderr, "page: evaluated %s\n", to_utf8(script).c_str());
    }
    std::fflush(stderr);
}

// Wine's Shell_NotifyIconGetRect is a stub, and without the icon's rectangle a mouse message gives
// no report. A mouse message comes while the pointer is over the icon: the small-icon square
// around the pointer stands in for the icon.
std::optional<RECT> icon_around_pointer(HWND, UINT) {
    POINT pointer;
    if (!GetCursorPos(&pointer)) {
        return std::nullopt;
    }
    int const half = GetSystemMetrics(SM_CXSMICON) / 2;
    return RECT{pointer.x - half, pointer.y - half, pointer.x + half, pointer.y + half};
}

BOOL notify_and_tell_removal(DWORD message, NOTIFYICONDATAW const& data) {
    BOOL const done = velmora::platform::notify_icon(message, data);
    if (message == NIM_DELETE) {
        std::fprintf(stderr, "tray: icon removed=%d\n", done);
        std::fflush(stderr);
    }
    return done;
}

velmora::runtime::Backend backend_with_located_tray() {
    auto backend = velmora::runtime::system_backend();
    backend.create_tray_icon = [](velmora::platform::TrayReport on_report)
        -> velmora::Result<std::unique_ptr<velmora::platform::TrayIcon>> {
        auto icon = velmora::platform::Win32TrayIcon::create(
            std::move(on_report), icon_around_pointer, notify_and_tell_removal);
        if (!icon) {
            return std::unexpected(icon.error());
        }
        return std::unique_ptr<velmora::platform::TrayIcon>(std::move(*icon));
    };
    return backend;
}

} // namespace

int main() {
    auto& engine = velmora::testing::ScriptedEngine::linked();
    // The page plays once, after the shell's start-up has finished with the view.
    engine.on_navigate = [&engine](ScriptedView& page, std::wstring const&) {
        engine.on_navigate = nullptr;
        velmora::testing::later([&page] { play_page(page); });
    };
    return velmora::run_shell(std::make_shared<velmora::bridge::BridgeHost>(),
                              backend_with_located_tray());
}

// The shell's own work for one call of the remote page, which the permission tables refuse: from
// the request or posted text as the engine hands it over to the answer the engine is given. The
// engine's own share of a call is what bench/run_all.py measures beside its floor.
#include "bridge/transports.h"

#include "config/names.h"
#include "config/permission_authority.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace velmora;

constexpr char KEY[] = "0123456789abcdefghij";
constexpr char PAGE[] = "http://127.0.0.1:47871/app";

// The page whose scripts the answers are; it keeps only the last one.
class Page final : public bridge::PageScripts {
public:
    bool has_webview(std::string_view) const override { return true; }
    bool evaluate(std::string_view, std::string script) override {
        m_last = std::move(script);
        return true;
    }

private:
    std::string m_last;
};

// The dispatcher of the shell: its permission tables, no plugin reached.
struct Shell {
    std::unique_ptr<config::PermissionAuthority> authority =
        std::move(*config::build_permission_authority(config::build_permission_catalogue()));
    bridge::Dispatcher dispatcher{
        KEY,
        *config::Url::parse("velmora://localhost"),
        [this](std::string const& command, bridge::CallSite const& site, bridge::OriginKind kind,
               config::Url const& page_url) {
            config::CallOrigin origin = config::LocalOrigin{};
            if (kind == bridge::OriginKind::Remote) {
                origin = config::RemoteOrigin{page_url};
            }
            auto access = authority->resolve_command_access(command, site.window_label,
                                                            site.webview_label, origin);
            return bridge::AccessDecision{.admitted = access.grants.has_value(),
                                          .app_manifest_flag = access.app_manifest_flag};
        },
        {}};
    bridge::CallSite site{"main", "main"};
};

// The headers WebKitGTK hands over with a page's fetch to the request protocol.
bridge::ProtocolRequest refused_request() {
    return {.method = "POST",
            .uri = "ipc://localhost/plugin%3Awindow%7Cshow",
            .headers = {{"Origin", "http://127.0.0.1:47871"},
                        {"Referer", PAGE},
                        {"Accept", "*/*"},
                        {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 "
                                       "(KHTML, like Gecko) Version/18.0 Safari/605.1.15"},
                        {"Content-Type", "application/json"},
                        {"Velmora-Callback", "3735928559"},
                        {"Velmora-Error", "4023233417"},
                        {"Velmora-Invoke-Key", KEY}},
            .read_body = [] {
                return std::vector<std::uint8_t>{'{', '}'};
            }};
}

void BM_RefusedRequest(benchmark::State& state) {
    Shell shell;
    for (auto _ : state) {
        int status = 0;
        bridge::handle_ipc_request(refused_request(), shell.site, shell.dispatcher,
                                   [&](bridge::ProtocolAnswer answer) { status = answer.status; });
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_RefusedRequest);

void BM_RefusedPostedMessage(benchmark::State& state) {
    Shell shell;
    Page page;
    bridge::ChannelDataStore store;
    std::string const text =
        R"({"cmd":"plugin:window|show","callback":3735928559,"error":4023233417,)"
        R"("options":{"customProtocolIpcBlocked":true},"payload":{},)"
        R"("__VELMORA_INVOKE_KEY__":")" +
        std::string(KEY) + R"("})";
    for (auto _ : state) {
        bridge::handle_posted_message(text, PAGE, shell.site, shell.dispatcher, page, store);
    }
}
BENCHMARK(BM_RefusedPostedMessage);

} // namespace

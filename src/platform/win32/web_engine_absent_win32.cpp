#include "platform/win32/web_engine.h"

#include "platform/win32/webview_runtime.h"

namespace velmora::platform {
namespace {

// The product's engine until an adapter for the installed runtime exists: it knows whether a
// runtime is there but cannot start one.
class AbsentWebEngine final : public WebEngine {
public:
    bool runtime_installed() override { return webview_runtime_installed(); }

    void create_environment(EnvironmentSettings, EnvironmentCreated done) override {
        done(make_error("a WebView2 runtime is installed, but this build of the shell cannot "
                        "host web views"));
    }
};

} // namespace

WebEngine& linked_web_engine() {
    static AbsentWebEngine engine;
    return engine;
}

} // namespace velmora::platform

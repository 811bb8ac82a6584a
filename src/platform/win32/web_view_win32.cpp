#include "platform/web_view.h"

#include "platform/win32/runtime_missing_dialog.h"
#include "platform/win32/webview_runtime.h"

namespace velmora::platform {

// This build carries no WebView2 loader, so no page can be hosted; what remains is to tell a
// missing runtime from one that is there.
Result<std::unique_ptr<WebView>> create_web_view(Window&, WebViewOptions) {
    if (!webview_runtime_installed()) {
        show_runtime_missing_dialog();
        return make_error(
            "runtime error: Could not find the webview runtime, make sure it is installed");
    }
    return make_error("runtime error: a WebView2 runtime is installed, but this build of the "
                      "shell cannot host web views");
}

} // namespace velmora::platform

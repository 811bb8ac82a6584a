#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::bridge {

// Evaluates scripts in the pages of the application's web views, found by label. The runtime
// implements it; every member may be called from any thread.
class PageScripts {
public:
    virtual ~PageScripts() = default;
    virtual bool has_webview(std::string_view webview_label) const = 0;
    // False when no web view has that label any more.
    virtual bool evaluate(std::string_view webview_label, std::string script) = 0;
};

} // namespace velmora::bridge

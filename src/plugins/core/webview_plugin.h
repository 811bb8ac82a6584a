#pragma once

#include "runtime/plugin.h"

namespace velmora::plugins {

// "plugin:webview|…": the application's web views, the place of one in its window, and its
// inspector. Answers on the loop thread; a page names the web view by "label", its own when
// absent.
class WebviewPlugin final : public runtime::Plugin {
public:
    std::string_view name() const override { return "webview"; }
    Result<void> initialize(runtime::AppContext& context) override;
    bool handle(runtime::Invocation& call) override;

private:
    Result<nlohmann::json> run(runtime::Invocation const& call) const;

    runtime::AppContext* m_context = nullptr;
};

} // namespace velmora::plugins

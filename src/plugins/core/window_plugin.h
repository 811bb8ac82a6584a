#pragma once

#include "runtime/plugin.h"

namespace velmora::plugins {

// "plugin:window|…": what a page may ask of the application's windows — their state, geometry,
// title and theme, the desktop's monitors and pointer — and show, hide, focus and the maximise
// toggle of a drag region. Answers on the loop thread; a page names the window by "label", its
// own window when absent.
class WindowPlugin final : public runtime::Plugin {
public:
    std::string_view name() const override { return "window"; }
    Result<void> initialize(runtime::AppContext& context) override;
    std::optional<runtime::PageScript> page_script() const override;
    bool handle(runtime::Invocation& call) override;

private:
    Result<nlohmann::json> run(runtime::Invocation const& call) const;
    Result<nlohmann::json> run_on_window(runtime::Invocation const& call,
                                         runtime::Window& window) const;
    Result<nlohmann::json> monitor_from_point(runtime::Invocation const& call) const;

    runtime::AppContext* m_context = nullptr;
};

} // namespace velmora::plugins

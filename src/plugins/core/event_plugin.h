/*
 * Declares the event plugin, which keeps a reference to the application's event bus and supplies
 * the bridge's page script. When a window is destroyed or its page is replaced, it has the bus
 * forget that webview's label.
 */
#pragma once

#include "bridge/event_bus.h"
#include "runtime/plugin.h"

namespace velmora::plugins {

// "plugin:event|listen", "unlisten", "emit" and "emit_to" over the application's event bus.
class EventPlugin final : public runtime::Plugin {
public:
    explicit EventPlugin(bridge::EventBus& bus) : m_bus(bus) {}

    std::string_view name() const override { return "event"; }
    std::optional<runtime::PageScript> page_script() const override;
    bool handle(runtime::Invocation& call) override;
    void on_window_destroyed(std::string_view label) override { m_bus.forget_webview(label); }
    void on_page_replaced(std::string_view label) override { m_bus.forget_webview(label); }

private:
    runtime::InvokeAnswer run(runtime::Invocation const& call);

    bridge::EventBus& m_bus;
};

} // namespace velmora::plugins

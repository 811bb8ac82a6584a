#pragma once

#include "runtime/plugin.h"
#include "runtime/resource_table.h"

#include <memory>

namespace velmora::plugins {

// "plugin:resources|close" {"rid": n}: takes a resource out of the application's table; a menu or
// tray icon goes from the desktop once nothing else holds it. A page's resources close with it.
class ResourcesPlugin final : public runtime::Plugin {
public:
    explicit ResourcesPlugin(std::shared_ptr<runtime::ResourceTable> resources)
        : m_resources(std::move(resources)) {}

    std::string_view name() const override { return "resources"; }
    Result<void> initialize(runtime::AppContext& context) override;
    bool handle(runtime::Invocation& call) override;
    // The images, menus and tray icons of a page go with it.
    void on_window_destroyed(std::string_view label) override {
        m_resources->close_owned_by(label);
    }
    void on_page_replaced(std::string_view label) override { m_resources->close_owned_by(label); }

private:
    std::shared_ptr<runtime::ResourceTable> m_resources;
    runtime::AppContext* m_context = nullptr;
};

} // namespace velmora::plugins

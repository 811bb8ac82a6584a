/*
 * Declares the image plugin. It is built with the shared resource table where its images live,
 * keeps the app context that initialize gives it, and routes accepted commands through handle to
 * the private run.
 */
#pragma once

#include "runtime/plugin.h"
#include "runtime/resource_table.h"

#include <memory>

namespace velmora::plugins {

// "plugin:image|new", "from_bytes", "from_path", "rgba" and "size": images as resources.
class ImagePlugin final : public runtime::Plugin {
public:
    explicit ImagePlugin(std::shared_ptr<runtime::ResourceTable> resources)
        : m_resources(std::move(resources)) {}

    std::string_view name() const override { return "image"; }
    Result<void> initialize(runtime::AppContext& context) override;
    bool handle(runtime::Invocation& call) override;

private:
    runtime::InvokeAnswer run(runtime::Invocation const& call);

    std::shared_ptr<runtime::ResourceTable> m_resources;
    runtime::AppContext* m_context = nullptr;
};

} // namespace velmora::plugins

#pragma once

#include "runtime/plugin.h"

namespace velmora::plugins {

// "plugin:path|…": path texts (join, normalize, resolve, dirname, basename, extname, is_absolute)
// and the base directories a page names by number (resolve_directory).
class PathPlugin final : public runtime::Plugin {
public:
    std::string_view name() const override { return "path"; }
    Result<void> initialize(runtime::AppContext& context) override;
    std::optional<runtime::PageScript> page_script() const override;
    bool handle(runtime::Invocation& call) override;

private:
    Result<nlohmann::json> run(runtime::Invocation const& call) const;
    Result<nlohmann::json> resolve_directory(runtime::Invocation const& call) const;

    runtime::AppContext* m_context = nullptr;
};

} // namespace velmora::plugins

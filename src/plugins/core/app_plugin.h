#pragma once

#include "runtime/plugin.h"

namespace velmora::plugins {

// "plugin:app|…": the compiled application's name, version and identifier, the runtime's
// version and abilities. The application sends no events of its own on desktop platforms.
class AppPlugin final : public runtime::Plugin {
public:
    std::string_view name() const override { return "app"; }
    Result<void> initialize(runtime::AppContext& context) override;
    bool handle(runtime::Invocation& call) override;

private:
    Result<nlohmann::json> run(runtime::Invocation const& call);
    Result<nlohmann::json> register_listener(runtime::Invocation const& call);
    Result<nlohmann::json> remove_listener(runtime::Invocation const& call);

    runtime::AppContext* m_context = nullptr;
};

} // namespace velmora::plugins

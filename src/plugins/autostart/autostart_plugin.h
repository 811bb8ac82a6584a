#pragma once

#include "platform/login_items.h"
#include "platform/process.h"
#include "runtime/plugin.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::plugins::autostart {

inline constexpr char PLUGIN_NAME[] = "autostart";

// Lets a page switch starting at login on and off and ask whether it is on: "enable", "disable"
// and "is_enabled", each an asynchronous task over the platform's login-item store. Arguments
// sent with a command are ignored.
class AutostartPlugin final : public runtime::Plugin {
public:
    using ExecutablePathSource = std::function<Result<std::string>()>;
    using StoreFactory =
        std::function<std::unique_ptr<platform::LoginItems>(platform::StartAtLoginEntry)>;

    explicit AutostartPlugin(
        std::vector<std::string> launch_arguments,
        ExecutablePathSource executable_path = platform::current_executable_path,
        StoreFactory store = platform::create_login_items);

    std::string_view name() const override { return PLUGIN_NAME; }
    // Names the entry after the package and points it at the running executable; fails when the
    // executable's path cannot be found.
    [[nodiscard]] Result<void> initialize(runtime::AppContext& app) override;
    // Called only after initialize succeeded.
    bool handle(runtime::Invocation& call) override;

private:
    std::vector<std::string> m_launch_arguments;
    ExecutablePathSource m_executable_path;
    StoreFactory m_store_factory;
    runtime::AppContext* m_app = nullptr;
    // Shared with the tasks in flight; the store itself takes no lock.
    std::shared_ptr<platform::LoginItems> m_store;
};

} // namespace velmora::plugins::autostart

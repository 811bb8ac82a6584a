#pragma once

#include "runtime/plugin.h"

namespace velmora::testing {

// The part of an application context that plugins without windows never need: no desktop
// services, no windows, and a loop that is always the calling thread.
class WindowlessAppContext : public runtime::AppContext {
public:
    runtime::Backend const& backend() const override { return m_backend; }
    std::vector<std::shared_ptr<runtime::Window>> windows() const override { return {}; }
    Result<void> run_on_loop(std::function<void()> task) override {
        task();
        return {};
    }

private:
    runtime::Backend m_backend;
};

} // namespace velmora::testing

#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velmora::testing {

// A bare JavaScript context (JavaScriptCore, no page) for testing page scripts, made at the first
// run(). Pending promise reactions run when each run() returns, as at a page's microtask
// checkpoint.
class ScriptRunner {
public:
    ScriptRunner();
    ~ScriptRunner();
    ScriptRunner(ScriptRunner const&) = delete;
    ScriptRunner& operator=(ScriptRunner const&) = delete;

    // The script's completion value as JSON text ("undefined" when it has none), or
    // "exception: " and the message of what it threw.
    std::string run(std::string_view script);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace velmora::testing

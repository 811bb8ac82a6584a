#pragma once

#include "bridge/drop_report.h"
#include "bridge/invoke_request.h"
#include "bridge/origin.h"
#include "bridge/page_address.h"
#include "runtime/plugin.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::bridge {

// The window and web view that show the calling page.
struct CallSite {
    std::string window_label;
    std::string webview_label;
};

struct AccessDecision {
    bool admitted = false;
    bool app_manifest_flag = false;
    std::vector<config::PermissionGrant> grants = {};
};

// Asks the permission tables; resolves the command and reads the manifest flag in one step.
using AccessCheck = std::function<AccessDecision(std::string const& command, CallSite const&,
                                                 OriginKind, config::Url const& page_url)>;

// Handles one call the same way for both transports: origin, invoke key, permission gate,
// dispatch to the plugin of that name. Any thread; plugins are fixed once the app is built.
class Dispatcher {
public:
    Dispatcher(std::string invoke_key, config::Url local_origin, AccessCheck access,
               std::vector<runtime::Plugin*> plugins);

    // Compares a call's invoke key with the run's; a wrong one is reported, and the call must
    // then be dropped unanswered. Transports ask before they read more of a call than its key.
    bool accepts_key(std::string_view key) const;

    // Where the transports read the page address of a call.
    PageAddresses& page_addresses() const { return m_page_addresses; }

    // Runs a call whose key was accepted.
    void dispatch(InvokeRequest request, CallSite const& site,
                  std::shared_ptr<runtime::Responder> responder) const;

private:
    runtime::Plugin* find_plugin(std::string_view name) const;

    std::string m_invoke_key;
    config::Url m_local_origin;
    AccessCheck m_access;
    std::vector<runtime::Plugin*> m_plugins;
    mutable DropReport m_wrong_keys{
        {"a call with a wrong invoke key", "calls with a wrong invoke key"}};
    mutable PageAddresses m_page_addresses;
};

} // namespace velmora::bridge

/*
 * Serves the runtime's web-view hooks and the page-script interface from one object. For each web
 * view label it supplies start-up scripts, protocol handlers and a posted-message handler, and it
 * answers window events and channel lookups. Because it is itself a PageScripts, the event bus it
 * owns can reach pages by label through it.
 */
#pragma once

#include "bridge/channel_data_store.h"
#include "bridge/dispatcher.h"
#include "bridge/drop_report.h"
#include "bridge/event_bus.h"
#include "bridge/page_scripts.h"
#include "runtime/web_view_extensions.h"

#include <memory>
#include <optional>

namespace velmora::bridge {

// The script bridge as the runtime sees it: start-up scripts, the request protocol, posted
// messages and the local-asset protocol for every web view, events and channels to pages.
class BridgeHost final : public runtime::WebViewExtensions, public PageScripts {
public:
    BridgeHost();

    EventBus& events() { return m_events; }
    ChannelDataStore& channels() { return m_channels; }

    void attach(runtime::App& app) override;
    std::vector<platform::StartupScript> startup_scripts(std::string const& label) override;
    std::vector<std::pair<std::string, platform::ProtocolHandler>>
    protocols(std::string const& label) override;
    platform::MessageHandler message_handler(std::string const& label) override;
    platform::DropHandler dropped_messages_handler() override;
    bool offer_to_pages(std::string const& label, runtime::WindowEvent const& event) override;
    Result<std::shared_ptr<runtime::Channel>> channel(nlohmann::json const& value,
                                                      std::string const& webview_label) override;

    bool has_webview(std::string_view webview_label) const override;
    bool evaluate(std::string_view webview_label, std::string script) override;

private:
    // This has the shape of the dispatcher's AccessCheck, so it can serve as that check.
    AccessDecision check_access(std::string const& command, CallSite const& site, OriginKind origin,
                                config::Url const& page_url) const;
    void handle_ipc(std::string const& label, platform::ProtocolRequest request,
                    std::shared_ptr<platform::ProtocolResponder> responder);

    runtime::App* m_app = nullptr;
    ChannelDataStore m_channels;
    EventBus m_events;
    // Dispatcher has only a constructor that takes the key, local origin, access check and
    // plugins, so the optional lets the host exist before those values are known.
    std::optional<Dispatcher> m_dispatcher;
    // Counts posted messages that were dropped because they came faster than they were read, at
    // one line a second at most.
    DropReport m_unread_messages{{"a posted message that came faster than the shell reads",
                                  "posted messages that came faster than the shell reads"}};
};

} // namespace velmora::bridge

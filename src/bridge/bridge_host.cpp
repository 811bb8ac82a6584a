/*
 * Ties the app to its web views. attach builds the dispatcher from the app's invoke key, the
 * platform's local origin, the permission check and the plugins, and must run before any handler
 * is used, since the handlers dereference the dispatcher. The protocol and message handlers pass
 * each view's IPC requests, asset requests and posted messages to the shared transport functions,
 * using the view's label as both window and web view label. The host is also the script target for
 * posted messages and channels; has_webview and evaluate return false until an app is attached.
 */
#include "bridge/bridge_host.h"

#include "bridge/answers.h"
#include "bridge/asset_protocol.h"
#include "bridge/page_channel.h"
#include "bridge/startup_scripts.h"
#include "bridge/transports.h"
#include "bridge/window_events.h"
#include "config/names.h"
#include "platform/system.h"
#include "runtime/application.h"

namespace velmora::bridge {
namespace {

platform::InjectInto frames_of(runtime::MainFrameOnly flag) {
    return flag == runtime::MainFrameOnly::Yes ? platform::InjectInto::MainFrame
                                               : platform::InjectInto::AllFrames;
}

} // namespace

// The event emitter is given the host itself, through which it reaches pages.
BridgeHost::BridgeHost() : m_events(*this) {
}

void BridgeHost::attach(runtime::App& app) {
    m_app = &app;
    // The parse result is dereferenced in the emplace below, so the platform's local origin must
    // be a valid URL.
    auto local_origin = config::Url::parse(platform::local_origin());
    // Calling attach again replaces the dispatcher.
    m_dispatcher.emplace(
        app.invoke_key(), std::move(*local_origin),
        [this](std::string const& command, CallSite const& site, OriginKind origin,
               config::Url const& page_url) {
            return check_access(command, site, origin, page_url);
        },
        app.plugins());
}

AccessDecision BridgeHost::check_access(std::string const& command, CallSite const& site,
                                        OriginKind origin, config::Url const& page_url) const {
    // Calls are local unless the transport marked them remote; then the page URL is what remote
    // permissions are matched against.
    config::CallOrigin call_origin = config::LocalOrigin{};
    if (origin == OriginKind::Remote) {
        call_origin = config::RemoteOrigin{page_url};
    }
    auto access = m_app->permissions().resolve_command_access(command, site.window_label,
                                                              site.webview_label, call_origin);
    // A call is admitted only when grants are present. A refused call carries an empty grant list.
    return {.admitted = access.grants.has_value(),
            .app_manifest_flag = access.app_manifest_flag,
            .grants = std::move(access.grants).value_or(std::vector<config::PermissionGrant>{})};
}

std::vector<platform::StartupScript> BridgeHost::startup_scripts(std::string const& label) {
    std::vector<runtime::PageScript> plugin_scripts;
    // Plugins without a page script add nothing; the others keep the app's plugin order.
    for (auto* plugin : m_app->plugins()) {
        if (auto script = plugin->page_script()) {
            plugin_scripts.push_back(std::move(*script));
        }
    }
    // The same label serves as window and web view label.
    auto scripts = build_startup_scripts({
        .bridge_script = m_app->bridge_script(),
        .window_label = label,
        .webview_label = label,
        .os_name = platform::os_name(),
        .plugin_scripts = std::move(plugin_scripts),
        .script_api_texts = m_app->script_api_texts(),
    });
    std::vector<platform::StartupScript> result;
    for (auto& script : scripts) {
        result.push_back({std::move(script.text), frames_of(script.main_frame_only)});
    }
    return result;
}

void BridgeHost::handle_ipc(std::string const& label, platform::ProtocolRequest request,
                            std::shared_ptr<platform::ProtocolResponder> responder) {
    // Capturing a shared responder keeps this lambda copyable.
    auto finish = [responder](ProtocolAnswer answer) {
        responder->respond(std::move(answer));
    };
    // When the view is gone, the request is answered with 500 without reaching the dispatcher.
    if (!has_webview(label)) {
        finish(plain_text_response(500, "failed to acquire webview reference"));
        return;
    }
    handle_ipc_request(std::move(request), {label, label}, *m_dispatcher, std::move(finish));
}

std::vector<std::pair<std::string, platform::ProtocolHandler>>
BridgeHost::protocols(std::string const& label) {
    // The platform's unique responder is turned into a shared one for handle_ipc.
    auto ipc = [this, label](platform::ProtocolRequest request,
                             std::unique_ptr<platform::ProtocolResponder> responder) {
        handle_ipc(label, std::move(request),
                   std::shared_ptr<platform::ProtocolResponder>(std::move(responder)));
    };
    auto assets = [this](platform::ProtocolRequest request,
                         std::unique_ptr<platform::ProtocolResponder> responder) {
        // Answered synchronously on the calling thread, straight from the app's compiled-in
        // assets.
        responder->respond(
            answer_asset_request(m_app->assets(), request.uri, platform::local_origin()));
    };
    return {{names::IPC_SCHEME, ipc}, {names::LOCAL_ASSET_SCHEME, assets}};
}

platform::MessageHandler BridgeHost::message_handler(std::string const& label) {
    return [this, label](std::string_view message, std::string page_uri) {
        // A message from a web view that is already gone is dropped.
        if (!has_webview(label)) {
            return;
        }
        handle_posted_message(message, page_uri, {label, label}, *m_dispatcher, *this, m_channels);
    };
}

platform::DropHandler BridgeHost::dropped_messages_handler() {
    return [this](std::size_t count) {
        // Only the count of dropped messages is kept, in m_unread_messages.
        m_unread_messages.dropped(count);
    };
}

bool BridgeHost::offer_to_pages(std::string const& label, runtime::WindowEvent const& event) {
    auto const page_event = page_event_of(label, event);
    std::string const name(page_event.name);
    bool const close_request = std::holds_alternative<runtime::CloseRequested>(event);
    // A close request goes only to a page that listens for it, and that page then decides.
    if (close_request && !m_events.has_listener(label, name)) {
        return false;
    }
    if (page_event.audience == Audience::EveryPage) {
        (void)m_events.emit(name, page_event.payload);
    } else {
        (void)m_events.emit_to(label, name, page_event.payload);
    }
    return close_request;
}

Result<std::shared_ptr<runtime::Channel>> BridgeHost::channel(nlohmann::json const& value,
                                                              std::string const& webview_label) {
    return read_channel_argument(value, webview_label, *this, m_channels);
}

bool BridgeHost::has_webview(std::string_view webview_label) const {
    // False before attach and for any label the app has no window for.
    return m_app && m_app->has_window(webview_label);
}

bool BridgeHost::evaluate(std::string_view webview_label, std::string script) {
    return m_app && m_app->evaluate_in(webview_label, std::move(script));
}

} // namespace velmora::bridge

/*
 * Carries page calls to the dispatcher by two routes: the request protocol, whose answer finishes
 * the request through a ProtocolResponder, and posted messages, whose answers a PostedResponder
 * writes back as scripts evaluated in the calling web view. Both routes check the invoke key with
 * the dispatcher before reading the body or the full message, then build an InvokeRequest and hand
 * it to dispatch together with the responder. A posted answer goes through the callback channel
 * only when it is structured and the call may use channels; otherwise the callback or error script
 * runs directly.
 */
#include "bridge/transports.h"
#include "runtime/json_text.h"

#include "bridge/answers.h"
#include "bridge/invoke_request.h"
#include "bridge/page_channel.h"
#include "bridge/posted_key.h"
#include "bridge/posted_message.h"
#include "config/names.h"

namespace velmora::bridge {
namespace {

class ProtocolResponder final : public runtime::Responder {
public:
    explicit ProtocolResponder(FinishRequest finish) : m_finish(std::move(finish)) {}
    // Success and error answers both become a protocol answer through invoke_response, so the
    // finish function is called from here once dispatch is reached.
    void respond(runtime::InvokeAnswer answer) override { m_finish(invoke_response(answer)); }

private:
    FinishRequest m_finish;
};

enum class ChannelUse { Allowed, Forbidden };

// Answers a posted message with scripts in the calling page.
class PostedResponder final : public runtime::Responder {
public:
    PostedResponder(PostedMessage const& message, std::string webview_label, PageScripts& pages,
                    ChannelDataStore& store)
        : m_callback(message.callback), m_error(message.error),
          m_webview_label(std::move(webview_label)),
          m_channel(message.command == names::FETCH_CHANNEL_DATA_COMMAND ||
                            message.custom_protocol_ipc_blocked
                        ? ChannelUse::Forbidden
                        : ChannelUse::Allowed),
          m_pages(pages), m_store(store) {}

    void respond(runtime::InvokeAnswer answer) override {
        if (!answer) {
            // An error answer runs the error callback, never the success callback, with the error
            // as JSON text.
            m_pages.evaluate(m_webview_label,
                             run_callback_script(m_error, runtime::to_json_text(answer.error())));
            return;
        }
        // get_if gives null when the answer holds an alternative other than JSON text, and such an
        // answer counts as structured.
        auto const* json = std::get_if<runtime::JsonText>(&*answer);
        bool structured =
            json == nullptr || json->text.starts_with('{') || json->text.starts_with('[');
        // A JSON answer of [1,2] with channels allowed goes through send_on_callback_channel,
        // while 42 or "ok" is passed straight to the callback script.
        if (structured && m_channel == ChannelUse::Allowed) {
            send_on_callback_channel(m_callback, m_webview_label, std::move(*answer), m_pages,
                                     m_store);
            return;
        }
        m_pages.evaluate(m_webview_label, run_callback_script(m_callback, json_text_of(*answer)));
    }

private:
    std::uint32_t m_callback;
    std::uint32_t m_error;
    std::string m_webview_label;
    ChannelUse m_channel;
    // Held by reference: the pages and the store must outlive the responder, which dispatch
    // receives as a shared pointer.
    PageScripts& m_pages;
    ChannelDataStore& m_store;
};

std::string console_error_script(std::string const& message) {
    // The message is JSON-encoded, so quotes or line breaks in it stay inside the string argument.
    return "console.error(" + runtime::to_json_text(nlohmann::json(message)) + ")";
}

} // namespace

void handle_ipc_request(ProtocolRequest request, CallSite const& site, Dispatcher const& dispatcher,
                        FinishRequest finish) {
    if (request.method == "OPTIONS") {
        finish(options_response());
        return;
    }
    if (request.method != "POST") {
        finish(method_not_allowed_response());
        return;
    }
    // The body reader is taken out first because the request is moved into parse_protocol_head.
    auto read_body = std::move(request.read_body);
    auto call = parse_protocol_head(std::move(request), dispatcher.page_addresses());
    if (!call) {
        // A request that cannot be parsed is answered with status 500 and the error message as
        // plain text.
        finish(plain_text_response(500, call.error().message));
        return;
    }
    // Nothing of the body is read before the key is known to be the run's, and a wrong one
    // leaves the request unanswered.
    if (!dispatcher.accepts_key(call->request.invoke_key)) {
        return;
    }
    // The channel fetch takes what it needs from its headers.
    if (call->request.command != names::FETCH_CHANNEL_DATA_COMMAND) {
        auto body = read_protocol_body(call->body_kind,
                                       read_body ? read_body() : std::vector<std::uint8_t>{});
        if (!body) {
            finish(plain_text_response(500, body.error().message));
            return;
        }
        call->request.body = std::move(*body);
    }
    dispatcher.dispatch(std::move(call->request), site,
                        std::make_shared<ProtocolResponder>(std::move(finish)));
}

void handle_posted_message(std::string_view text, std::string_view page_url, CallSite const& site,
                           Dispatcher const& dispatcher, PageScripts& pages,
                           ChannelDataStore& store) {
    // A page that is gone must not have its last calls run on its behalf.
    if (!pages.has_webview(site.webview_label)) {
        return;
    }
    // A message without the run's key costs one pass over its text, not a full read.
    if (!dispatcher.accepts_key(posted_invoke_key(text).value_or(""))) {
        return;
    }
    auto message = read_posted_message(text);
    if (!message) {
        // Without a parsed message there are no callback ids to answer through, so the error goes
        // to the page's console.
        pages.evaluate(site.webview_label, console_error_script(message.error().message));
        return;
    }
    // The page address is read by the same page_addresses object that the request protocol passes
    // to parse_protocol_head.
    auto url = dispatcher.page_addresses().read(page_url);
    if (!url) {
        pages.evaluate(site.webview_label,
                       console_error_script("the page address is not a valid URL"));
        return;
    }
    // The responder is built before the message fields are moved out below, since it copies the
    // callback ids, the command and the blocked flag from the message.
    auto responder = std::make_shared<PostedResponder>(*message, site.webview_label, pages, store);
    dispatcher.dispatch(
        InvokeRequest{
            .command = std::move(message->command),
            .callback = message->callback,
            .error = message->error,
            .page_url = std::move(*url),
            .body = std::move(message->payload),
            .headers = std::move(message->headers),
            .invoke_key = std::move(message->invoke_key),
        },
        site, std::move(responder));
}

} // namespace velmora::bridge

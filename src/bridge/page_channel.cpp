/*
 * Delivers command output to a page by building a delivery script and evaluating it in the web
 * view with the given label. PageChannel numbers each message under its own mutex and sends it
 * through send_on_callback_channel, which drops anything for a label that no longer exists.
 * read_channel_argument turns a prefixed string argument into such a channel, bound to the calling
 * page's label.
 */
#include "bridge/page_channel.h"
#include "runtime/json_text.h"

#include "bridge/channel_delivery.h"
#include "bridge/decimal.h"
#include "config/names.h"

namespace velmora::bridge {

PageChannel::PageChannel(std::uint32_t id, std::string webview_label, PageScripts& pages,
                         ChannelDataStore& store)
    : m_id(id), m_webview_label(std::move(webview_label)), m_pages(pages), m_store(store) {
}

void PageChannel::deliver(nlohmann::json const& message) {
    send_on_callback_channel(m_id, m_webview_label,
                             runtime::JsonText{runtime::to_json_text(message)}, m_pages, m_store);
}

void PageChannel::send(nlohmann::json const& payload) {
    std::scoped_lock guard(m_lock);
    // The index is read and advanced under the lock, so messages carry 0, 1, 2… in the order send
    // was called.
    deliver({{"message", payload}, {"index", m_next_index++}});
}

void PageChannel::close() {
    std::scoped_lock guard(m_lock);
    // The end marker takes the next unused index without advancing it. After three sends it
    // carries index 3.
    deliver({{"end", true}, {"index", m_next_index}});
}

void send_on_callback_channel(std::uint32_t id, std::string const& webview_label,
                              runtime::SuccessBody body, PageScripts& pages,
                              ChannelDataStore& store) {
    // A payload for a page that is gone is dropped; nothing is parked for it.
    if (!pages.has_webview(webview_label)) {
        return;
    }
    std::string script = channel_delivery_script(id, std::move(body), store);
    pages.evaluate(webview_label, std::move(script));
}

Result<std::shared_ptr<runtime::Channel>> read_channel_argument(nlohmann::json const& value,
                                                                std::string const& webview_label,
                                                                PageScripts& pages,
                                                                ChannelDataStore& store) {
    std::string_view prefix = names::CHANNEL_ARGUMENT_PREFIX;
    std::optional<std::uint32_t> id;
    if (value.is_string()) {
        auto const& text = value.get_ref<std::string const&>();
        if (std::string_view(text).starts_with(prefix)) {
            // Only the text after the prefix is parsed, so the prefix followed by "42" gives id
            // 42. A non-string value, or a string without the prefix, leaves id empty and takes
            // the error below.
            id = parse_u32_decimal(std::string_view(text).substr(prefix.size()));
        }
    }
    if (!id) {
        return make_error("invalid channel value `" + runtime::to_json_text(value) +
                          "`, expected a string in the `" + std::string(prefix) + "ID` format");
    }
    // Each call makes a new channel object. Two arguments with the same id give two channels, each
    // numbering its messages from 0.
    return std::make_shared<PageChannel>(*id, webview_label, pages, store);
}

} // namespace velmora::bridge

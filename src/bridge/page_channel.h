#pragma once

#include "bridge/channel_data_store.h"
#include "bridge/page_scripts.h"
#include "platform/error.h"
#include "runtime/plugin.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace velmora::bridge {

// A channel that a page passed to a command: each payload arrives as {"message", "index"}, and
// the closing message {"end": true, "index": n} lets the page release its callback.
class PageChannel final : public runtime::Channel {
public:
    PageChannel(std::uint32_t id, std::string webview_label, PageScripts& pages,
                ChannelDataStore& store);

    std::uint32_t id() const override { return m_id; }
    void send(nlohmann::json const& payload) override;
    void close() override;

private:
    void deliver(nlohmann::json const& message);

    std::uint32_t m_id;
    std::string m_webview_label;
    PageScripts& m_pages;
    ChannelDataStore& m_store;
    // Held while a message is numbered and handed over, so indexes reach the page in order.
    std::mutex m_lock;
    std::uint64_t m_next_index = 0;
};

// Reads "__CHANNEL__:<id>" as a channel of the page shown in the web view with this label.
[[nodiscard]] Result<std::shared_ptr<runtime::Channel>>
read_channel_argument(nlohmann::json const& value, std::string const& webview_label,
                      PageScripts& pages, ChannelDataStore& store);

// Sends a body on the callback channel with this id (the answer to a posted message).
void send_on_callback_channel(std::uint32_t id, std::string const& webview_label,
                              runtime::SuccessBody body, PageScripts& pages,
                              ChannelDataStore& store);

} // namespace velmora::bridge

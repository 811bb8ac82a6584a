#pragma once

#include "platform/error.h"
#include "platform/web_view.h"
#include "runtime/plugin.h"
#include "runtime/window_event.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora::runtime {

class App;

// What the script bridge adds to the web views the runtime creates, and how window events and
// channels reach the pages. The bridge implements it; the runtime only calls it.
class WebViewExtensions {
public:
    virtual ~WebViewExtensions() = default;
    // Once the application exists and its plugins are initialised. First thread.
    virtual void attach(App& app) = 0;
    // For the web view of the window with this label. Loop thread.
    virtual std::vector<platform::StartupScript> startup_scripts(std::string const& label) = 0;
    virtual std::vector<std::pair<std::string, platform::ProtocolHandler>>
    protocols(std::string const& label) = 0;
    virtual platform::MessageHandler message_handler(std::string const& label) = 0;
    virtual platform::DropHandler dropped_messages_handler() = 0;
    // Offers a window event to the pages of that window; true when a page takes a close request
    // over itself, which cancels the close. Loop thread.
    virtual bool offer_to_pages(std::string const& label, WindowEvent const& event) = 0;
    // Any thread.
    [[nodiscard]] virtual Result<std::shared_ptr<Channel>>
    channel(nlohmann::json const& value, std::string const& webview_label) = 0;
};

} // namespace velmora::runtime

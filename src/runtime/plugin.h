#pragma once

#include "config/app_description.h"
#include "config/package_details.h"
#include "config/permission/permission_grant.h"
#include "platform/error.h"
#include "runtime/desktop_services.h"
#include "runtime/backend.h"
#include "runtime/json_text.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::runtime {

class Window;

using RawBytes = std::vector<std::uint8_t>;

// The body of a bridge call: JSON for "application/json", bytes for "application/octet-stream".
using InvokeBody = std::variant<nlohmann::json, RawBytes>;

// A successful answer: JSON text (already serialised) or raw bytes.
struct JsonText {
    std::string text;
    bool operator==(JsonText const&) const = default;
};
using SuccessBody = std::variant<JsonText, RawBytes>;

// An error answer carries a JSON value; the bridge's refusals are JSON strings.
using InvokeAnswer = std::expected<SuccessBody, nlohmann::json>;

inline InvokeAnswer json_answer(nlohmann::json const& value) {
    return JsonText{to_json_text(value)};
}
inline InvokeAnswer error_answer(std::string text) {
    return std::unexpected(nlohmann::json(std::move(text)));
}

// Carries one call's answer back to the page. One-shot; may be used from any thread.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void respond(InvokeAnswer answer) = 0;
};

// One admitted bridge call as a plugin receives it.
struct Invocation {
    std::string command; // the plugin's own command, e.g. "notify"
    InvokeBody body;
    std::map<std::string, std::string> headers;
    std::string window_label;
    std::string webview_label;
    std::shared_ptr<Responder> responder;
    // The grants that admitted the call, in table order.
    std::vector<config::PermissionGrant> grants = {};
};

// A page-passed channel ("__CHANNEL__:<id>"). Messages arrive in the page as
// {"message": payload, "index": n}; close() sends {"end": true, "index": n}. Thread-safe.
class Channel {
public:
    virtual ~Channel() = default;
    virtual std::uint32_t id() const = 0;
    virtual void send(nlohmann::json const& payload) = 0;
    virtual void close() = 0;
};

enum class MainFrameOnly { No, Yes };

struct PageScript {
    std::string text;
    MainFrameOnly main_frame_only = MainFrameOnly::Yes;
};

// What a plugin may reach of the running application. Every member may be called from any thread.
class AppContext {
public:
    virtual ~AppContext() = default;
    virtual config::AppDescription const& description() const = 0;
    virtual config::PackageDetails const& package() const = 0;
    // Runs the task on the asynchronous task pool.
    virtual void spawn(std::function<void()> task) = 0;
    // Reads a channel argument sent by the page shown in the web view with this label; the error
    // text contains "invalid channel value `{}`, expected a string in the `__CHANNEL__:ID` format".
    [[nodiscard]] virtual Result<std::shared_ptr<Channel>>
    channel(nlohmann::json const& value, std::string const& webview_label) = 0;
    // What plugins that make menus and tray icons reach of the desktop.
    virtual DesktopServices& desktop() = 0;
    // The platform back end the application runs on.
    virtual Backend const& backend() const = 0;
    // The application's windows, in creation order.
    virtual std::vector<std::shared_ptr<Window>> windows() const = 0;
    // Runs the task on the loop thread: at once when called there, queued otherwise. Fails only
    // when the loop is gone.
    [[nodiscard]] virtual Result<void> run_on_loop(std::function<void()> task) = 0;
};

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string_view name() const = 0;
    // Runs once, in plugin-list order, at the end of the application build.
    [[nodiscard]] virtual Result<void> initialize(AppContext&) { return {}; }
    // The script injected into every page, when the plugin has one.
    virtual std::optional<PageScript> page_script() const { return std::nullopt; }
    // Takes the call and answers it through its responder (now or later), or returns false
    // without touching it when the command is not one of the plugin's. Called on the thread that
    // dispatches the call; long work goes to AppContext::spawn.
    virtual bool handle(Invocation& call) = 0;
    // A window was destroyed; the label is the window's (its web view shares it).
    virtual void on_window_destroyed(std::string_view) {}
    // The page shown in the web view with this label gave way to a new one (a navigation or a
    // reload): what the old page made goes with it. Loop thread.
    virtual void on_page_replaced(std::string_view /*webview_label*/) {}
    // The event loop's ready report: the windows exist and the setup hook has run. Loop thread.
    virtual void on_ready() {}
    // The event loop's exit report, before the application's clean-up. Loop thread.
    virtual void on_exit(int /*code*/) {}
};

} // namespace velmora::runtime

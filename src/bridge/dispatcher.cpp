/*
 * Decides what happens to one page call. A wrong invoke key drops the call unanswered; otherwise
 * the access check runs and the command is split into plugin and command names. Plugin commands,
 * calls from remote origins and calls the access check flags are gated, but the channel-fetch
 * command passes the gate. An admitted plugin command goes to the first plugin whose name matches,
 * with the grants, lower-cased headers and call site. Every other outcome answers with an error.
 */
#include "bridge/dispatcher.h"

#include "config/names.h"

namespace velmora::bridge {
namespace {

constexpr std::string_view PLUGIN_PREFIX = "plugin:";

struct PluginCommand {
    std::string_view plugin;
    std::string_view command;
};

// "plugin:fs|read" gives plugin "fs" and command "read". "plugin:fs|read|x" drops everything after
// the second bar, and "plugin:fs" gives an empty command.
std::optional<PluginCommand> split_plugin_command(std::string_view command) {
    if (!command.starts_with(PLUGIN_PREFIX)) {
        return std::nullopt;
    }
    command.remove_prefix(PLUGIN_PREFIX.size());
    auto bar = command.find('|');
    if (bar == std::string_view::npos) {
        return PluginCommand{command, {}};
    }
    auto rest = command.substr(bar + 1);
    return PluginCommand{command.substr(0, bar), rest.substr(0, rest.find('|'))};
}

} // namespace

Dispatcher::Dispatcher(std::string invoke_key, config::Url local_origin, AccessCheck access,
                       std::vector<runtime::Plugin*> plugins)
    : m_invoke_key(std::move(invoke_key)), m_local_origin(std::move(local_origin)),
      m_access(std::move(access)), m_plugins(std::move(plugins)) {
}

// Compares every byte whatever the first difference, so timing tells nothing about the key.
bool Dispatcher::accepts_key(std::string_view key) const {
    // A size mismatch alone marks a difference. The loop runs over the length of the run's key, so
    // its time depends on that length and not on the given key.
    unsigned char difference = key.size() == m_invoke_key.size() ? 0 : 1;
    for (std::size_t i = 0; i < m_invoke_key.size(); ++i) {
        unsigned char given = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
        difference |= given ^ static_cast<unsigned char>(m_invoke_key[i]);
    }
    if (difference != 0) {
        m_wrong_keys.dropped();
    }
    return difference == 0;
}

runtime::Plugin* Dispatcher::find_plugin(std::string_view name) const {
    for (auto* plugin : m_plugins) {
        if (plugin->name() == name) {
            return plugin;
        }
    }
    return nullptr;
}

void Dispatcher::dispatch(InvokeRequest request, CallSite const& site,
                          std::shared_ptr<runtime::Responder> responder) const {
    OriginKind origin = classify_origin(request.page_url, m_local_origin);
    if (!accepts_key(request.invoke_key)) {
        return;
    }
    AccessDecision access = m_access(request.command, site, origin, request.page_url);
    auto split = split_plugin_command(request.command);
    // A command that is neither a plugin command nor gated skips the permission gate, but it is
    // then answered as not found.
    bool gated = split || origin == OriginKind::Remote || access.app_manifest_flag;
    if (gated && request.command != names::FETCH_CHANNEL_DATA_COMMAND && !access.admitted) {
        responder->respond(
            runtime::error_answer("Command " + request.command + " not allowed by ACL"));
        return;
    }
    if (!split) {
        // The application's own command handler handles no command.
        responder->respond(runtime::error_answer("Command " + request.command + " not found"));
        return;
    }
    runtime::Plugin* plugin = find_plugin(split->plugin);
    if (plugin == nullptr) {
        responder->respond(
            runtime::error_answer("plugin " + std::string(split->plugin) + " not found"));
        return;
    }
    runtime::Invocation call{
        .command = std::string(split->command),
        .body = std::move(request.body),
        .headers = lower_cased_headers(request.headers),
        .window_label = site.window_label,
        .webview_label = site.webview_label,
        .responder = responder,
        .grants = std::move(access.grants),
    };
    if (!plugin->handle(call)) {
        responder->respond(
            runtime::error_answer("Command " + std::string(split->command) + " not found"));
    }
}

} // namespace velmora::bridge

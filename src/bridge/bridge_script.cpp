/*
 * Builds the page bridge script by filling the placeholders of the embedded template.
 * fill_bridge_script does the substitutions, and make_bridge_script supplies this process's
 * values.
 */
#include "bridge/bridge_script.h"

#include "config/names.h"
#include "bridge/script_value.h"
#include "bridge/startup_scripts.h"
#include "embedded/bridge.js.h"
#include "embedded/process_ipc_message.js.h"

namespace velmora::bridge {

std::string fill_bridge_script(std::string_view template_text, BridgeScriptValues const& values) {
    std::string text(template_text);
    // Each call takes the whole text as the previous call left it.
    text = fill_placeholder(std::move(text), "__RAW_process_ipc_message_fn__",
                            values.process_ipc_message_fn);
    text = fill_placeholder(std::move(text), "__TEMPLATE_os_name__", script_value(values.os_name));
    text = fill_placeholder(std::move(text), "__TEMPLATE_fetch_channel_data_command__",
                            script_value(values.fetch_channel_data_command));
    return fill_placeholder(std::move(text), "__TEMPLATE_invoke_key__",
                            script_value(values.invoke_key));
}

// The fetch command is the name that fetch_script invokes and that the dispatcher lets past its
// permission gate, so the page script and the shell agree on it.
std::string make_bridge_script(std::string_view os_name, std::string_view invoke_key) {
    return fill_bridge_script(embedded::bridge_js,
                              {
                                  .process_ipc_message_fn = embedded::process_ipc_message_js,
                                  .os_name = os_name,
                                  .fetch_channel_data_command = names::FETCH_CHANNEL_DATA_COMMAND,
                                  .invoke_key = invoke_key,
                              });
}

} // namespace velmora::bridge

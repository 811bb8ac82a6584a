#pragma once

#include <string>
#include <string_view>

namespace velmora::bridge {

// What the bridge script's four placeholders receive.
struct BridgeScriptValues {
    std::string_view process_ipc_message_fn; // inserted as it stands
    std::string_view os_name;
    std::string_view fetch_channel_data_command;
    std::string_view invoke_key;
};

// Fills the template in a fixed order: the message-encoding function raw, then the OS name, the
// channel-fetch command and the invoke key, each as a script value.
std::string fill_bridge_script(std::string_view template_text, BridgeScriptValues const& values);

// The embedded bridge template filled for this process.
std::string make_bridge_script(std::string_view os_name, std::string_view invoke_key);

} // namespace velmora::bridge
